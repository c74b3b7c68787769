#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Host {

// HTTP dates in their fixed form, "Sun, 06 Nov 1994 08:49:37 GMT" (the form every current
// client sends); the two obsolete forms read as no date, so the condition they carry is skipped.
class HttpDate {
 public:
  static std::string Format(std::time_t seconds);
  static std::optional<std::time_t> Parse(std::string_view text);
};

}  // namespace Host
