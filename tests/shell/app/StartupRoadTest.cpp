/*
 * Runs one whole start of the app in a single process, with real packed files and real HTTP over
 * loopback. The scenes are joined by name: AutoUpdate in the start scene names "Game" as its next
 * scene, and Enter there refers to a View that begins disabled. The Lua script appends to a global
 * table, which the test reads back to learn how far the start has come. Setup order matters: the
 * server's addresses go into the pack description, and folders, types and scene source are set
 * before the first scene loads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/script/Game.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Packer.h"

namespace {

using Testing::ReadFile;

namespace fs = std::filesystem;
using Engine::World;
using Vestan::Game;

// The game script: notes its creation and the first view's announcement.
const char* kScript = R"(
record = {}
local G = {}
function G.Awake() record[#record + 1] = 'Awake' end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, obj) record[#record + 1] = 'StartView:' .. name end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
return { ['TavroProject.Game'] = G }
)";

// The app's first scene: the update flow with its panels, handing over to "Game".
const char* kStartScene = R"({"objects": [{
  "name": "Update", "transform": {"type": "UIRect"},
  "components": [{"type": "AutoUpdate", "fields": {
    "waitPanel": {"ref": "wait"}, "loadingPanel": {"ref": "loading"}, "loadingLabel": {"ref": "label"},
    "loadingBar": {"ref": "bar"}, "errPanel": {"ref": "err"}, "errLabel": {"ref": "errText"}, "nextScene": "Game"}}],
  "children": [
    {"name": "Wait", "id": "wait", "transform": {"type": "UIRect"}},
    {"name": "Loading", "id": "loading", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Label", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "label"}]},
      {"name": "Bar", "transform": {"type": "UIRect"}, "components": [{"type": "Slider", "id": "bar"}]}]},
    {"name": "Err", "id": "err", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Text", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "errText"}]},
      {"name": "Retry", "transform": {"type": "UIRect"}, "components": [{"type": "Button"}]}]}]}]})";

// The game scene: the boot component and its first view, disabled until the bridge exists.
const char* kGameScene = R"({"objects": [{
  "name": "Scene", "components": [{"type": "Enter", "fields": {"view": {"ref": "main"}}}],
  "children": [{"name": "MainView", "components": [
    {"type": "View", "id": "main", "enabled": false, "fields": {"type": 1, "viewName": "main"}}]}]}]})";

// Packed content, an update server on loopback and the two scenes: the app starts, installs
// the shipped pack, downloads the update pack, mounts both, enters the game scene and boots the
// script, whose first view is announced.
TEST(StartupRoad, FromShippedContentThroughAnUpdateToTheBootedScript) {
  // Locals are destroyed in reverse order, so the server goes before the folder and the log
  // capture outlives both.
  Engine::ScopedLogCapture log;
  Testing::TempDir dir;
  Testing::LoopbackHttpServer server;
  server.Start();

  // The script is Lua text despite its file name. Its folder belongs to base.pack, so it arrives
  // with the shipped content.
  dir.Write("content/Assets/App/Configs/script/TavroProject.dll.bytes", kScript);
  dir.Write("content/Assets/App/Extra/news.txt", "fresh news");
  // base.pack carries the shipped version 1.0.0; extra.pack is 1.0.1 and marked as not shipped, so
  // it has to be downloaded.
  dir.Write("content/pack.json", R"({
    "platform": "Android", "version": "1.0.1", "shippedVersion": "1.0.0",
    "downloadRoot": ")" + server.Url("/packs/") +
                                     R"(", "updateURL": ")" + server.Url("/update.txt") + R"(",
    "bundles": ["App/Configs", "App/Extra"],
    "packs": [
      {"file": "base.pack", "ver": "1.0.0", "bundles": ["app/configs"]},
      {"file": "extra.pack", "ver": "1.0.1", "shipped": false, "bundles": ["app/extra"]}
    ]})");
  Vestan::Pack::PackOptions options;
  options.contentDir = dir / "content";
  options.outputDir = dir / "out";
  options.seed = 3;
  Vestan::Pack::Packer(options).Run();

  server.Answer("/update.txt", 200, ReadFile(dir / "out/remote/update.txt"));
  // base.pack gets no answer here, since it must come from the shipped folder.
  for (const char* file : {"extra.pack", "extra.pack.des"})
    server.Answer(std::string("/packs/") + file, 200, ReadFile(dir / "out/remote" / file));

  fs::copy(dir / "out/shipped", dir / "shipped", fs::copy_options::recursive);
  dir.Write("shipped/scenes/Start.json", kStartScene);
  dir.Write("shipped/scenes/Game.json", kGameScene);
  Engine::Paths::SetShippedFolder(dir / "shipped");
  Engine::Paths::SetHome(dir / "home");
  // Scene documents name their components by string, such as "AutoUpdate", so the types are
  // registered before a scene is loaded.
  App::ShellTypes::RegisterAll();
  World::Current().SetSceneSource(Engine::Document::SceneFolder(dir / "shipped/scenes"));
  World::Current().LoadSceneNow("Start");

  // Until the script domain exists this gives an empty string, so polling can begin at once.
  // Afterwards the entries 'Awake' and 'StartView:main' join to "Awake,StartView:main".
  auto record = [] {
    return Game::appdomain ? Game::appdomain->Run("return table.concat(record, ',')", "probe").As<std::string>() : "";
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The comparison is exact, so a missing, extra or misordered entry keeps the loop running until
  // the 20 seconds are over.
  while (record() != "Awake,StartView:main" && std::chrono::steady_clock::now() < deadline) {
    World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // The loop ends silently on timeout; this check reports it, with the log, and stops the test.
  ASSERT_EQ(record(), "Awake,StartView:main") << log->All();
  EXPECT_EQ(World::Current().ActiveScene().GetName(), "Game");
  EXPECT_TRUE(fs::exists(Engine::Paths::dataFolder() / "base.pack"));
  EXPECT_TRUE(fs::exists(Engine::Paths::dataFolder() / "extra.pack"));
  EXPECT_EQ(server.RequestsTo("/packs/extra.pack").size(), 1u);
  // Loading a bundle from the downloaded pack shows that it was mounted and not merely saved.
  EXPECT_TRUE(Vestan::Core::AssetBundleLoader::Instance().Load("app/extra")) << log->All();
}

}  // namespace
