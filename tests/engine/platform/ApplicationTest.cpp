/*
 * Covers the application's process-wide state: paused, playing, quit requested and the listeners
 * told about changes. Since this state is static, each test counts on starting from the reset
 * values; the first one ends paused, yet the next needs its own pause to be news. Resetting the
 * registry clears the flags and drops the listeners.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/support/TempDir.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(Application, PauseListenersHearEachChangeOnce) {
  std::vector<bool> heard;
  auto id = Application::AddPauseListener([&](bool paused) { heard.push_back(paused); });
  Application::SetPaused(false);  // already running: no news
  Application::SetPaused(true);
  Application::SetPaused(true);
  EXPECT_TRUE(Application::isPaused());
  Application::SetPaused(false);
  Application::RemoveListener(id);
  Application::SetPaused(true);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(Application, ListenersMayRemoveThemselvesOthersAndMayFail) {
  ScopedLogCapture log;
  std::vector<std::string> heard;
  // Declared ahead because the first callback captures it by reference; the real id is filled in
  // before any callback runs.
  Application::ListenerId second = 0;
  Application::ListenerId first = Application::AddPauseListener([&](bool) {
    heard.push_back("first");
    Application::RemoveListener(first);
    Application::RemoveListener(second);
  });
  second = Application::AddPauseListener([&](bool) { heard.push_back("second"); });
  Application::AddPauseListener([&](bool) {
    heard.push_back("thrower");
    throw std::runtime_error("boom");
  });
  Application::AddPauseListener([&](bool) { heard.push_back("last"); });

  Application::SetPaused(true);
  // Removing a listener during the announcement takes effect in the same round, so "second" stays
  // silent. The exception is logged and does not keep "last" from its turn.
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "thrower", "last"}));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "boom")) << log->All();
}

TEST(Application, QuitIsAFlagTheHostReadsAndIsAnnouncedOnce) {
  int quits = 0;
  Application::AddQuitListener([&] { ++quits; });
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(quits, 1);

  ResetRegistry::ResetAll();
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  EXPECT_EQ(quits, 1);  // listeners went with the reset
}

TEST(Application, QuitWritesPreferencesThatFailedToSaveEarlier) {
  Testing::TempDir home;
  Paths::SetHome(home.path());
  // A non-empty folder where the file belongs makes the first save fail.
  fs::create_directories(home / "prefs.json" / "blocker");
  {
    ScopedLogCapture log;
    PreferenceStore::SetString("k", "v");
  }
  // With the obstacle gone, Quit can write the value still held in memory.
  fs::remove_all(home / "prefs.json");
  Application::Quit();

  // Resetting before the read means the value has to come from disk.
  ResetRegistry::ResetAll();
  Paths::SetHome(home.path());
  EXPECT_EQ(PreferenceStore::GetString("k"), "v");
}

TEST(Application, PlayingIsSetByTheHost) {
  EXPECT_FALSE(Application::isPlaying());
  Application::SetPlaying(true);
  EXPECT_TRUE(Application::isPlaying());
  ResetRegistry::ResetAll();
  EXPECT_FALSE(Application::isPlaying());
}
