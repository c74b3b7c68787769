/*
 * Covers the start without an update server, from both sides. The first test runs the whole
 * headless host over the demo's shipped packs and reads the outcome from the log. The second calls
 * the mount step directly on small made-up shipped folders and checks that each broken one is
 * refused with a message naming the cause.
 */
#include <gtest/gtest.h>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "host/HeadlessRun.h"
#include "host/LocalContent.h"
#include "shell/script/ExternalInterface.h"
#include "tests/support/TempDir.h"

namespace {

// With --no-update the shipped packs are mounted and the game scene boots the script without
// any server: the demo shows its shipped text.
TEST(NoUpdateRun, MountsTheShippedPacksAndBootsTheGameWithoutAServer) {
  Engine::ScopedLogCapture log;
  Testing::TempDir dir;
  // The handler answers each call to this class with no value, so the script can boot with no Java
  // side behind it.
  Engine::JavaBridge::RegisterClass(Vestan::External::ExternalInterface::kDefaultJavaClassName,
                                    [](const std::string&, const std::vector<std::string>&) { return std::nullopt; });
  Host::RunOptions run;
  run.shipped = VESTAN_DEMO_DIR "/out/shipped";
  run.home = dir / "home";
  run.scene = "Game";
  run.frames = 20;
  run.noUpdate = true;
  ASSERT_EQ(Host::RunHeadless(run), 0) << log->All();
  EXPECT_TRUE(log->Contains("Mounted 1 packs of version 1.0.0")) << log->All();
  EXPECT_TRUE(log->Contains("demo: main view ready")) << log->All();
  EXPECT_FALSE(log->Contains(Engine::LogLevel::Error, "")) << log->All();
}

TEST(NoUpdateRun, ClearErrorsForMissingContent) {
  struct Case {
    const char* name;
    const char* manifest;  // written as the shipped update.txt; null: none
    const char* reason;
  } cases[] = {
      {"no manifest", nullptr, "holds an update.txt"},
      {"a listed pack is missing", R"({"version": "1.0.0", "list": [{"file": "gone.pack", "ver": "1.0.0"}]})",
       "lists \"gone.pack\", which is in neither folder"},
      {"a name that climbs out", R"({"version": "1.0.0", "list": [{"file": "../x.pack", "ver": "1.0.0"}]})",
       "lists \"../x.pack\""},
      {"not a manifest", "{ nope", "update.txt"},
  };
  for (const Case& c : cases) {
    // The two folders set below are process-wide, so each case starts by resetting what the
    // previous one left.
    Engine::ResetRegistry::ResetAll();
    Engine::ScopedLogCapture log;
    Testing::TempDir dir;
    // Writing this file creates the shipped folder even in the case without a manifest, so that
    // case fails for the missing update.txt and not for a missing folder.
    dir.Write("shipped/scenes/.keep", "");
    if (c.manifest) dir.Write("shipped/update.txt", c.manifest);
    Engine::Paths::SetShippedFolder(dir / "shipped");
    Engine::Paths::SetHome(dir / "home");
    // Stays empty if Mount does not throw, and then the search for the reason fails; a silent
    // success is therefore caught too.
    std::string message;
    try {
      Host::LocalContent::Mount();
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
