#include "tools/pack/VersionNumber.h"

#include <cctype>
#include <charconv>
#include <string>

namespace Vestan::Pack {

namespace {
// from_chars takes neither spaces nor a plus sign, so both are removed first: " +12 " gives 12,
// while "12a" fails because text is left over.
bool ParseInt32(std::string_view part, int32_t& value) {
  size_t b = 0, e = part.size();
  while (b < e && std::isspace(static_cast<unsigned char>(part[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(part[e - 1]))) --e;
  std::string_view t = part.substr(b, e - b);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && ptr == t.data() + t.size();
}
}  // namespace

int32_t VersionNumber::Of(std::string_view version) {
  uint32_t number = 0;  // unsigned so that the wrap-around is defined
  size_t start = 0;
  while (start <= version.size()) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    int32_t value;
    if (ParseInt32(version.substr(start, dot - start), value)) {
      number = number * 1000u + static_cast<uint32_t>(value);
    }
    start = dot + 1;
  }
  return static_cast<int32_t>(number);
}

bool VersionNumber::IsWellFormed(std::string_view version) {
  if (version.empty()) return false;
  int64_t number = 0;
  size_t start = 0;
  // With <=, a trailing dot yields an empty last part, so "1." is rejected.
  while (start <= version.size()) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    std::string_view part = version.substr(start, dot - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    number = number * 1000 + std::stoi(std::string(part));
    if (number > INT32_MAX) return false;
    start = dot + 1;
  }
  return true;
}

// Numbers compare sensibly only between equal counts: "2.0" is 2000, but "1.0.0" is 1000000.
size_t VersionNumber::PartCount(std::string_view version) {
  size_t parts = 1;
  for (char c : version)
    if (c == '.') ++parts;
  return parts;
}

}  // namespace Vestan::Pack
