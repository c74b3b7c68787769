#include <gtest/gtest.h>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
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

// A home whose installed content is of another version than the shipped folder's wins under
// --no-update: one warning names both versions and what to do, which depends on whether the
// update flow would install the shipped packs (it does when the home was filled from another
// shipped version).
TEST(NoUpdateRun, WarnsWhenTheHomesInstalledVersionIsNotTheShippedOne) {
  struct Case {
    const char* name;
    const char* installed;   // the home's data/update.txt version
    const char* filledFrom;  // the shipped version the home was filled from
    const char* warning;     // none: no warning
  } cases[] = {
      {"same version", "1.0.0", "1.0.0", nullptr},
      {"updated from the server", "1.0.1", "1.0.0",
       "The home's installed content (version 1.0.1, {home}/data/update.txt) is mounted, not the shipped folder's "
       "(version 1.0.0): remove the home to use the shipped packs (the update flow keeps the installed ones too)"},
      {"filled from an older pack", "0.9.0", "0.9.0",
       "The home's installed content (version 0.9.0, {home}/data/update.txt) is mounted, not the shipped folder's "
       "(version 1.0.0): run without --no-update to install the shipped packs, or remove the home"},
  };
  for (const Case& c : cases) {
    Engine::ResetRegistry::ResetAll();
    Engine::ScopedLogCapture log;
    Testing::TempDir dir;
    dir.Write("shipped/update.txt", R"({"version": "1.0.0", "list": []})");
    dir.Write("home/data/update.txt", std::string(R"({"version": ")") + c.installed + R"(", "list": []})");
    Engine::Paths::SetShippedFolder(dir / "shipped");
    Engine::Paths::SetHome(dir / "home");
    Engine::PreferenceStore::SetString("tavro.install_version", c.filledFrom);
    // The manifests list no pack, so the mount itself fails once the versions are compared.
    EXPECT_THROW(Host::LocalContent::Mount(), std::exception) << c.name;
    if (!c.warning) {
      EXPECT_EQ(log->Count(Engine::LogLevel::Warning), 0u) << c.name << "\n" << log->All();
      continue;
    }
    std::string warning = c.warning;
    warning.replace(warning.find("{home}"), 6, (dir / "home").string());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, warning)) << c.name << "\n" << log->All();
    EXPECT_EQ(log->Count(Engine::LogLevel::Warning), 1u) << c.name << "\n" << log->All();
  }
}

}  // namespace
