/*
 * Checks how TimeUtil turns an instant plus a zone offset into whole seconds and milliseconds.
 * Most checks feed fixed instants built by At, so neither the machine's clock nor its zone affects
 * them. The last part switches the process to a known zone through ScopedTimeZone and compares the
 * live functions with std::time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "shell/utils/TimeUtil.h"

using namespace std::chrono;
using Vestan::Utils::TimeUtil;

namespace {

system_clock::time_point At(int64_t nanoseconds) {
  return system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds * 1ns));
}

// Sets TZ for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied because setenv may invalidate the pointer getenv returned. An unset
    // TZ leaves previous_ empty, which tells the destructor to unset the variable again.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

}  // namespace

TEST(TimeUtil, CountsRoundToNearestWithHalvesToEven) {
  struct Case {
    int64_t nanoseconds;
    int64_t milliseconds;
  } ms[] = {{0, 0},
            {499'999, 0},
            {500'000, 0},
            {500'001, 1},
            {1'500'000, 2},
            {2'500'000, 2},
            {2'500'001, 3},
            {-500'000, 0},
            {-1'500'000, -2},
            {-1'500'001, -2},
            {1'700'000'000'123'456'789, 1'700'000'000'123}};
  // 1'500'000 ns is 1.5 ms and goes up to the even 2, while 2.5 ms goes down to 2; one nanosecond
  // more gives 3.
  for (const auto& c : ms) EXPECT_EQ(TimeUtil::TimeStampAt(At(c.nanoseconds), 0s), c.milliseconds) << c.nanoseconds;

  struct SecondCase {
    int64_t nanoseconds;
    int32_t seconds;
  } s[] = {{1'500'000'000, 2}, {2'500'000'000, 2}, {2'499'999'999, 2}, {3'500'000'000, 4}, {-2'500'000'000, -2}};
  for (const auto& c : s) EXPECT_EQ(TimeUtil::SecondAt(At(c.nanoseconds), 0s), c.seconds) << c.nanoseconds;
}

TEST(TimeUtil, CountsFollowTheLocalWallClock) {
  auto noon = At(1'700'000'000'000'000'000);
  EXPECT_EQ(TimeUtil::SecondAt(noon, 8h), 1'700'000'000 + 8 * 3600);
  EXPECT_EQ(TimeUtil::TimeStampAt(noon, -5h), (1'700'000'000LL - 5 * 3600) * 1000);
  // Local dates past 2038-01-19 do not fit in 32 bits.
  EXPECT_EQ(TimeUtil::SecondAt(At(2'147'483'647LL * 1'000'000'000), 1s), 2'147'483'647);
  EXPECT_EQ(TimeUtil::StartDateTime.time_since_epoch().count(), 0);

  ScopedTimeZone zone("UTC-8");  // POSIX spelling of eight hours ahead of UTC
  EXPECT_EQ(TimeUtil::LocalOffset(noon), 8h);
  int64_t unix = std::time(nullptr);
  int32_t local = TimeUtil::GetSecond();
  // The clocks are read one after the other and the results are rounded, so they may differ by a
  // second or so.
  EXPECT_NEAR(static_cast<double>(local - unix), 8 * 3600, 2);
  EXPECT_NEAR(static_cast<double>(TimeUtil::GetTimeStamp()) / 1000.0, static_cast<double>(local), 2);
}
