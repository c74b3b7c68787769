#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Vestan::Pack {

// The characters the content can show, for subsetting fonts: every character of its texts that
// are UTF-8 (a text of other bytes is binary and shows nothing) and every character of the
// strings in its JSON documents (escapes such as \u4e2d included).
class ContentCharacters {
 public:
  void AddText(std::string_view bytes);
  void AddJson(const nlohmann::ordered_json& document);
  void Add(uint32_t character);

  const std::set<uint32_t>& characters() const { return characters_; }

 private:
  std::set<uint32_t> characters_;
};

}  // namespace Vestan::Pack
