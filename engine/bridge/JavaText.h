#pragma once

#include <string>
#include <string_view>

namespace Engine {

// Java strings are UTF-16; engine texts are UTF-8. JNI's own "UTF" calls use a modified form
// that mangles characters outside the basic plane (emoji) and embedded zeros, so texts cross
// the bridge through these instead. Malformed input becomes U+FFFD rather than an error.
class JavaText {
 public:
  static std::u16string ToUtf16(std::string_view utf8);
  static std::string ToUtf8(std::u16string_view utf16);
};

}  // namespace Engine
