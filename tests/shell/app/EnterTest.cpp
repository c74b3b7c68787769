/*
 * Boots a small Lua game from an asset pack written on the spot and checks what the boot component
 * does over the first frames. A test mounts the image, builds a scene with a view and the boot
 * component, then steps the world by hand. The script notes its calls in a global table, which the
 * tests read back through the script domain, so the order of events can be compared as one string.
 * Failing images are checked through the log and through what was not created.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "shell/app/Enter.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/script/Game.h"
#include "shell/views/View.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using namespace Engine;
using App::Enter;
using Vestan::Game;
using Vestan::Core::AssetBundleLoader;

// A game class that notes what it receives and checks that the framework is in place in Awake.
const char* kImage = R"(
record = {}
local G = {}
function G.Awake()
  record[#record + 1] = 'Awake'
  record[#record + 1] = Vestan.Game.sharedGame ~= nil and 'bridge' or 'no bridge'
  record[#record + 1] = Vestan.Core.Loader.GetPlatform()
end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, obj) record[#record + 1] = 'StartView:' .. name end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
return { ['TavroProject.Game'] = G }
)";

using Vestan::View;

// Mount has to come before the first world step, because the boot looks for the script image in
// the mounted content during that step.
class EnterTest : public Testing::StoreTest {
 protected:
  void Mount(const std::string& image, const std::string& file = "TavroProject.dll.bytes") {
    // The bundle name in the manifest and in the text bundle must agree, and the file name is
    // appended to the script folder's asset path. Passing another file name is how a test picks
    // which image name the boot finds.
    auto pack =
        WritePack("base.pack", {ManifestBundle({{"app/configs/script", {}}}),
                                TextBundle("app/configs/script", {{"Assets/App/Configs/script/" + file, image}})});
    AssetBundleLoader::Instance().Startup({pack});
  }

  // The game scene: a disabled first view, announced to the script, and the boot component
  // pointing at it.
  View* EnterGameScene(const std::string& viewName = "first") {
    auto* scene = SceneObject::Create("Scene");
    auto* view = SceneObject::Create("View", scene->GetTransform())->AddComponent<View>();
    view->type = Vestan::ViewType::Bind;
    view->viewName = viewName;
    // Disabled before any frame runs, so the view cannot start ahead of the script. The boot
    // component enables it once the bridge exists.
    view->SetEnabled(false);
    auto* enter = scene->AddComponent<Enter>();
    enter->view = view;
    return view;
  }

  // Counts root objects in the persistent scene only, which is where the boot puts its game
  // object. A second boot would show up here as 2.
  int GameObjects() {
    int n = 0;
    for (auto& root : World::Current().PersistentScene().Roots())
      if (root->GetName() == "Game") ++n;
    return n;
  }
};

// The boot takes two steps to observe in full: after the first the bridge exists and the view is
// enabled, after the second the view has started and StartView is on record.
TEST_F(EnterTest, BootsTheScriptAtTheEndOfTheFirstFrame) {
  Mount(kImage);
  View* view = EnterGameScene();
  World::Current().Step();
  ASSERT_TRUE(Game::sharedGame) << log_->All();
  EXPECT_EQ(GameObjects(), 1);
  SceneObject* game = Game::sharedGame->GetSceneObject();
  EXPECT_NE(game->GetComponent<Vestan::Core::Loader>(), nullptr);
  EXPECT_TRUE(view->IsEnabled());
  // Enabled last: its start, before the next frame, finds the bridge and announces the view.
  World::Current().Step();
  auto record = Game::appdomain->Run("return table.concat(record, ',')", "probe").As<std::string>();
  EXPECT_EQ(record, "Awake,bridge,Android,StartView:first");
  EXPECT_EQ(log_->Count(LogLevel::Warning), 0u) << log_->All();
}

// The project's Lua source file is the code image as well as the older name (the other tests).
TEST_F(EnterTest, BootsTheLuaSourceFileOfTheProject) {
  Mount(kImage, "TavroProject.lua");
  EnterGameScene();
  World::Current().Run(2);
  ASSERT_TRUE(Game::sharedGame) << log_->All();
  EXPECT_EQ(Game::appdomain->Run("return table.concat(record, ',')", "probe").As<std::string>(),
            "Awake,bridge,Android,StartView:first");
}

TEST_F(EnterTest, AViewEnabledInTheSceneStartsBeforeTheBridgeAndIsNotAnnounced) {
  Mount(kImage);
  View* view = EnterGameScene("eager");
  // Undoes the helper's disabling before the first step, so the view starts in that frame while
  // there is no bridge to announce it to. The record therefore ends after Awake.
  view->SetEnabled(true);
  World::Current().Step();
  ASSERT_TRUE(Game::sharedGame) << log_->All();
  EXPECT_EQ(Game::appdomain->Run("return table.concat(record, ',')", "probe").As<std::string>(),
            "Awake,bridge,Android");
  // The boot says what to change instead of leaving the labels blank without a word.
  EXPECT_TRUE(log_->Contains(LogLevel::Warning,
                             "[Enter] view 'eager' on 'View' is enabled in the scene: leave it disabled, Enter enables "
                             "it after the script loaded, or StartView is never called"))
      << log_->All();
}

TEST_F(EnterTest, ASecondEntryOnlyEnablesItsView) {
  Mount(kImage);
  EnterGameScene();
  World::Current().Step();
  // Kept to show that the second entry reuses the running domain: the pointer must be unchanged,
  // and the old record must go on growing instead of starting over.
  auto domain = Game::appdomain;
  View* second = EnterGameScene("second");
  World::Current().Step();
  EXPECT_TRUE(second->IsEnabled());
  EXPECT_EQ(GameObjects(), 1);
  EXPECT_EQ(Game::appdomain, domain);
  World::Current().Step();
  EXPECT_EQ(domain->Run("return table.concat(record, ',')", "probe").As<std::string>(),
            "Awake,bridge,Android,StartView:first,StartView:second");
}

// A failed boot must leave nothing half made: no bridge, no game object, and the view still
// disabled.
TEST_F(EnterTest, AMissingOrBadImageStopsTheBootWithTheErrorLogged) {
  struct Case {
    const char* name;
    std::string image;
    const char* message;
  } cases[] = {
      {"missing", "",
       "[Enter] The script image script/TavroProject.lua (or script/TavroProject.dll.bytes) is missing from the "
       "content"},
      {"binary", std::string("\x1bLua\x54\x00", 6),
       "[Enter] The script image script/TavroProject.dll cannot be loaded"},
      {"syntax", "return {", "[Enter] The script image script/TavroProject.dll cannot be loaded"},
  };
  for (const auto& c : cases) {
    // Two cases expect the same message, so an entry left from the previous case would satisfy the
    // check by itself.
    log_->entries.clear();
    // An empty image text stands for no image at all: the pack then holds just a manifest without
    // bundles.
    if (c.image.empty())
      AssetBundleLoader::Instance().Startup({WritePack("empty.pack", {ManifestBundle({})})});
    else
      Mount(c.image);
    View* view = EnterGameScene();
    World::Current().Run(2);
    EXPECT_TRUE(log_->Contains(LogLevel::Error, c.message)) << c.name << "\n" << log_->All();
    EXPECT_FALSE(Game::sharedGame) << c.name;
    EXPECT_EQ(GameObjects(), 0) << c.name;
    EXPECT_FALSE(view->IsEnabled()) << c.name;
    // Unloads this case's content so the next one starts from its own pack.
    AssetBundleLoader::Instance().UnLoadAll(std::nullopt, true);
  }
}

}  // namespace
