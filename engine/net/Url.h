#pragma once

#include <string>
#include <string_view>

namespace Engine {

// Address helpers shared by web requests and the code that builds update addresses.
class Url {
 public:
  // Escapes text for use inside an address (device names in update addresses). Works on the
  // UTF-8 bytes: a blank becomes "+"; a byte below 32 or above 126, the double quote and each of
  //   @ & ; : < > = ? ' / \ ! # % + $ , { } | ^ [ ] `
  // becomes "%" and two lower-case hex digits; every other byte is kept. The same text always
  // gives the same result.
  static std::string Escape(std::string_view text);

  // True when the text starts with a scheme followed by "://" ("http://", "file://").
  static bool HasScheme(std::string_view text);
  // The scheme in lower case ("http", "file"); empty when the text has none.
  static std::string Scheme(std::string_view text);
  // True for http and https addresses.
  static bool IsHttp(std::string_view text);

  // The absolute URI form of a local path: "file://" and the absolute, normalised path, each
  // byte outside the unreserved characters, "/" and the other path characters escaped as "%"
  // and two upper-case hex digits (blanks as "%20").
  static std::string FromPath(std::string_view path);

  // An address as given, or the absolute URI form when the text is a plain path.
  static std::string FromPathOrAddress(std::string_view text);
};

}  // namespace Engine
