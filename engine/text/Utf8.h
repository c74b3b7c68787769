#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

// UTF-8 to code points for the layout. Every byte that does not start a well-formed sequence
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut-off
// sequences) becomes one U+FFFD, so any bytes decode and nothing after a bad byte is lost.
class Utf8 {
 public:
  static constexpr uint32_t kReplacement = 0xFFFD;
  static std::vector<uint32_t> Decode(std::string_view text);
};

}  // namespace Engine
