#include <gtest/gtest.h>

#include <string>

#include "engine/core/LogRateLimit.h"

using namespace Engine;

// A burst past the bound within one second is dropped and counted once the second is over;
// the next second has the full bound again.
TEST(LogRateLimit, ABurstPastTheBoundIsDroppedAndCountedWhenItsSecondEnds) {
  ScopedLogCapture log;
  LogRateLimit limit("[Test]");
  for (int i = 0; i < 1000; ++i) limit.Write(LogLevel::Info, "line " + std::to_string(i), 10.5);
  EXPECT_EQ(log->entries.size(), size_t(LogRateLimit::kBurst));
  EXPECT_EQ(log->entries.back().text, "line 199");
  limit.Flush(11.0);
  EXPECT_EQ(log->entries.size(), size_t(LogRateLimit::kBurst)) << "the second is not over yet";
  limit.Flush(11.6);
  ASSERT_EQ(log->entries.size(), size_t(LogRateLimit::kBurst) + 1);
  EXPECT_EQ(log->entries.back().level, LogLevel::Warning);
  EXPECT_EQ(log->entries.back().text, "[Test] 800 lines dropped");
  for (int i = 0; i < LogRateLimit::kBurst; ++i) limit.Write(LogLevel::Info, "again " + std::to_string(i), 12.0);
  EXPECT_EQ(log->entries.size(), size_t(2 * LogRateLimit::kBurst) + 1);
  limit.Flush(20);
  EXPECT_EQ(log->entries.back().text, "again 199") << "nothing was dropped";
}

// An identical line is written once, and its repeats are counted when another line comes or
// the second ends; the count names only the first line of a long text.
TEST(LogRateLimit, ARepeatedLineIsWrittenOnceWithItsCount) {
  ScopedLogCapture log;
  LogRateLimit limit("[Test]");
  for (int i = 0; i < 5; ++i) limit.Write(LogLevel::Error, "Game.lua:3: boom\nstack traceback:", 1.0);
  limit.Write(LogLevel::Info, "other", 1.2);
  for (int i = 0; i < 3; ++i) limit.Write(LogLevel::Error, "Game.lua:3: boom\nstack traceback:", 1.4);
  limit.Flush(2.5);
  limit.Write(LogLevel::Error, "Game.lua:3: boom\nstack traceback:", 2.6);
  std::string all = log->All();
  EXPECT_EQ(all,
            "E Game.lua:3: boom\nstack traceback:\n"
            "E [Test] Game.lua:3: boom (repeated 4 times)\n"
            "I other\n"
            "E Game.lua:3: boom\nstack traceback:\n"
            "E [Test] Game.lua:3: boom (repeated 2 times)\n"
            "E Game.lua:3: boom\nstack traceback:\n");
}
