#pragma once

#include <chrono>
#include <cstdint>

namespace Vestan::Utils {

// Time counted from 1970-01-01 00:00:00.000 on the device's local wall clock, so the counts
// differ from Unix time by the device's time-zone offset.
class TimeUtil final {
 public:
  TimeUtil() = delete;

  static constexpr std::chrono::local_time<std::chrono::milliseconds> StartDateTime{};

  // Milliseconds from StartDateTime to the current local date and time, rounded to the nearest
  // integer (halves to even).
  static int64_t GetTimeStamp();
  // Seconds, rounded the same way. Local dates after 2038-01-19 do not fit; they read as the
  // largest 32-bit value.
  static int32_t GetSecond();

  // The same counts for a given instant and local offset from UTC.
  static int64_t TimeStampAt(std::chrono::system_clock::time_point now, std::chrono::seconds utcOffset);
  static int32_t SecondAt(std::chrono::system_clock::time_point now, std::chrono::seconds utcOffset);
  // The device's offset of local time from UTC at that instant.
  static std::chrono::seconds LocalOffset(std::chrono::system_clock::time_point now);
};

}  // namespace Vestan::Utils
