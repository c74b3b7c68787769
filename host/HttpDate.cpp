/*
 * Converts between time_t and the fixed 29-character HTTP date, always in UTC. Day and month names
 * come from tables here rather than from the C library's locale-dependent formatting, and both
 * directions share them.
 */
#include "host/HttpDate.h"

#include <array>
#include <cstdio>

namespace Host {

namespace {

// Order matters: the indexes are those of tm_wday (Sunday 0) and tm_mon (January 0).
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The number of `width` digits at `at`, or -1.
int Digits(std::string_view text, size_t at, size_t width) {
  // There is no bounds check, so the caller must know that text reaches at + width.
  int value = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The match is exact, case included: "Nov" gives 10, "nov" gives -1.
template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string HttpDate::Format(std::time_t seconds) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[static_cast<size_t>(tm.tm_wday)].data(),
                tm.tm_mday, kMonths[static_cast<size_t>(tm.tm_mon)].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

// The length is tested first, which makes every fixed offset after it valid.
std::optional<std::time_t> HttpDate::Parse(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT" || IndexOf(kDays, text.substr(0, 3)) < 0) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_mday = Digits(text, 5, 2);
  tm.tm_mon = IndexOf(kMonths, text.substr(8, 3));
  // Unreadable digits give -1 - 1900 = -1901, so the check for a negative year below catches them
  // along with years before 1900.
  tm.tm_year = Digits(text, 12, 4) - 1900;
  tm.tm_hour = Digits(text, 17, 2);
  tm.tm_min = Digits(text, 20, 2);
  tm.tm_sec = Digits(text, 23, 2);
  // Second 60 is let through for leap seconds.
  if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_mon < 0 || tm.tm_year < 0 || tm.tm_hour < 0 || tm.tm_hour > 23 ||
      tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  // timegm reads the fields as UTC, where mktime would apply the local zone; the example date
  // gives 784111777.
  return timegm(&tm);
}

}  // namespace Host
