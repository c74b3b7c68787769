/*
 * Turns the system clock into local-time counts since 1970, in milliseconds or whole seconds. The
 * Get functions read the clock once and use that instant for both the offset and the count, so the
 * two agree across a change of offset. Counts are rounded rather than cut, so the second can step
 * up half a second early.
 */
#include "shell/utils/TimeUtil.h"

#include <ctime>
#include <limits>

namespace Vestan::Utils {

namespace {

// value / unit rounded to the nearest integer, halves to even; works below zero too.
int64_t DivideRoundingHalfEven(int64_t value, int64_t unit) {
  int64_t quotient = value / unit;
  int64_t remainder = value % unit;
  // Division cuts toward zero, so a negative remainder is shifted to make the quotient a floor.
  // For -1500000 by 1000000, -1 and -500000 become -2 and 500000; that is a tie, and the even -2
  // stays.
  if (remainder < 0) {
    remainder += unit;
    --quotient;
  }
  if (2 * remainder > unit || (2 * remainder == unit && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

int64_t LocalNanoseconds(std::chrono::system_clock::time_point now, std::chrono::seconds utcOffset) {
  auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  return (sinceEpoch + utcOffset).count();
}

}  // namespace

std::chrono::seconds TimeUtil::LocalOffset(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Without a local time the offset is zero, which makes the counts UTC.
  if (!localtime_r(&seconds, &local)) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

int64_t TimeUtil::TimeStampAt(std::chrono::system_clock::time_point now, std::chrono::seconds utcOffset) {
  return DivideRoundingHalfEven(LocalNanoseconds(now, utcOffset), 1'000'000);
}

int32_t TimeUtil::SecondAt(std::chrono::system_clock::time_point now, std::chrono::seconds utcOffset) {
  int64_t seconds = DivideRoundingHalfEven(LocalNanoseconds(now, utcOffset), 1'000'000'000);
  // Holds at the limit of 2147483647, reached in January 2038, where a plain cast would wrap to a
  // negative number.
  if (seconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (seconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(seconds);
}

int64_t TimeUtil::GetTimeStamp() {
  auto now = std::chrono::system_clock::now();
  return TimeStampAt(now, LocalOffset(now));
}

int32_t TimeUtil::GetSecond() {
  auto now = std::chrono::system_clock::now();
  return SecondAt(now, LocalOffset(now));
}

}  // namespace Vestan::Utils
