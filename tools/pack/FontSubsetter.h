#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace Vestan::Pack {

// Cuts a font down to the glyphs of some characters (and what shaping them needs) with
// HarfBuzz's subsetter. Hints go too: the text renderer hints lightly by itself.
class FontSubsetter {
 public:
  // The subset font's bytes; throws PackError naming displayPath when the font cannot be subset.
  static std::string Subset(std::string_view font, const std::set<uint32_t>& characters,
                            const std::string& displayPath);
};

}  // namespace Vestan::Pack
