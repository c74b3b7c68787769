/*
 * Checks the process-wide settings for the screen and for the app's folders: how they start, what
 * they accept, which input makes them throw, and that ResetRegistry::ResetAll brings them back to
 * their first-use values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/core/Error.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "tests/support/TempDir.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(Screen, SizeAndSleepAreSettableCheckedAndReset) {
  EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
  EXPECT_EQ(Screen::height(), Screen::kDefaultHeight);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::SystemSetting);

  Screen::SetSize(720, 1600);
  Screen::SetSleepTimeout(Screen::NeverSleep);
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1600);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::NeverSleep);
  Screen::SetSleepTimeout(30);
  EXPECT_EQ(Screen::sleepTimeout(), 30);

  // A refused call must leave the earlier values alone, which the two checks after these throws
  // confirm.
  EXPECT_THROW(Screen::SetSize(0, 100), Error);
  EXPECT_THROW(Screen::SetSize(100, -1), Error);
  EXPECT_THROW(Screen::SetSleepTimeout(-3), Error);
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::sleepTimeout(), 30);

  ResetRegistry::ResetAll();
  EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::SystemSetting);
}

TEST(Paths, HomeMakesItsDataFolderAndPathsAreAbsolute) {
  Testing::TempDir dir;
  EXPECT_TRUE(Paths::home().empty());
  EXPECT_TRUE(Paths::dataFolder().empty());

  // Neither folder exists yet, so SetHome has to create both app-home and data. The trailing slash
  // is dropped from the stored path.
  Paths::SetHome(dir / "app-home/");
  EXPECT_EQ(Paths::home(), dir / "app-home");
  EXPECT_EQ(Paths::dataFolder(), dir / "app-home" / "data");
  EXPECT_TRUE(fs::is_directory(Paths::dataFolder()));

  auto previous = fs::current_path();
  // A relative path is resolved against the working directory at the time of the call. The old
  // directory is restored before the check, so resolving it later would give another path.
  fs::current_path(dir.path());
  Paths::SetShippedFolder("content/../shipped");
  fs::current_path(previous);
  EXPECT_EQ(Paths::shippedFolder(), dir / "shipped");

  ResetRegistry::ResetAll();
  EXPECT_TRUE(Paths::home().empty());
  EXPECT_TRUE(Paths::shippedFolder().empty());
}

TEST(Paths, AHomeThatCannotHoldADataFolderIsAnError) {
  Testing::TempDir dir;
  dir.Write("file", "x");
  EXPECT_THROW(Paths::SetHome(dir / "file"), IOError);
  dir.Write("other/data", "a file where the data folder goes");
  EXPECT_THROW(Paths::SetHome(dir / "other"), IOError);
  // A failed SetHome leaves the home as it was, here empty.
  EXPECT_TRUE(Paths::home().empty());
}
