#include "tools/pack/VersionNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vestan::Pack::VersionNumber;

namespace {

TEST(VersionNumber, MatchesTheAppsNumbering) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"1.0.2", 1000002},
      {"1.0.2.5", 1000002005},
      {"2.1", 2001},
      {"1.a.2", 1002},
      {"1..2", 1002},
      {"1.0.1000", 1001000},
      {"1.1.0", 1001000},
      {"1.0.0.0.0", -727379968},
      {"", 0},
      {" 3 . +4", 3004},
      {"-1.0", -1000},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(VersionNumber::Of(text), number) << text;
}

TEST(VersionNumber, WellFormedVersionsOrderAsTheyRead) {
  // The last good text spells 2147483647, the largest int32_t; one more is refused below.
  for (const char* good : {"1", "1.0.2", "0.0.0", "999.999.999", "2.147.483.647"})
    EXPECT_TRUE(VersionNumber::IsWellFormed(good)) << good;
  for (const char* bad : {"", "1.", ".1", "1..2", "1.a", "1.1000", " 1.0", "1.0.0.0.0", "2.147.483.648", "-1.0", "+1"})
    EXPECT_FALSE(VersionNumber::IsWellFormed(bad)) << bad;
  EXPECT_EQ(VersionNumber::PartCount("1.0.2"), 3u);
}

}  // namespace
