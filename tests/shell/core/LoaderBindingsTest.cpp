#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/app/Register.h"
#include "shell/core/CoreBindings.h"
#include "shell/core/Loader.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LuaQuoted.h"
#include "tests/support/store/PackedStore.h"

namespace {

using Testing::LuaQuoted;

using Vestan::Core::Loader;

// The script's view of the typed loads, with the callback shapes the boot registers.
class LoaderBindingsTest : public Testing::PackedStoreTest {
 protected:
  void SetUp() override {
    PackedStoreTest::SetUp();
    Write("App/Prefabs/a/b/c.prefab", R"({"objects": [{"name": "Deep"}]})");
    Write("App/Arts/hero.png", Png(6, 3));
    Write(
        "App/Atlas/ui_shop.spriteatlas",
        R"({"tag": "ui_shop", "texture": "Assets/App/Arts/hero.png", "sprites": [{"name": "coin", "rect": [0, 0, 2, 2]}]})");
    Write("App/Audios/click.wav", Wav(40));
    Write("App/Activity/Summer/banner.txt", "summer sale");
    Mount({"App/Prefabs", "App/Arts", "App/Atlas", "App/Audios", {{"path", "App/Activity/Summer"}, {"web", true}}});
    server.Start();
    App::Register::Base(domain);
    Vestan::Core::CoreBindings::Install(domain);
    auto* game = Engine::SceneObject::Create("Game");
    game->AddComponent<Loader>();
  }
  void Run(const std::string& code) { domain.Run(code, "test"); }
  template <class T>
  T Global(const std::string& name) {
    return domain.Run("return " + name, "probe").As<T>();
  }
  bool Has(const std::string& name) { return domain.Run("return " + name + " ~= nil", "probe").As<bool>(); }
  bool RunUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Engine::World::Current().Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  Testing::LoopbackHttpServer server;
  // Members are destroyed in reverse order, so the script domain goes before the server.
  Engine::ScriptDomain domain;
};

TEST_F(LoaderBindingsTest, TheScriptReachesEveryTypedLoad) {
  server.Answer("/pic.png", 200, Png(5, 5));
  server.Answer("/summer.bundle", 200, WebFile("app/activity/summer"));
  server.Answer("/gone", 404, "");
  WriteRaw(shipped() + "/video/intro.mp4", "video");
  Run("local L = Vestan.Core.Loader\n"
      "prefab = L.LoadPrefab('a/b/c')\n"
      "missing = L.LoadPrefab('nothing')\n"
      "first = L.LoadGameObject('a/b/c').name\n"
      "local holder = Engine.SceneObject('Holder')\n"
      "second = L.LoadGameObject(prefab, 'x/named', holder.transform)\n"
      "secondParent = second.transform.parent.gameObject.name\n"
      "coin = L.LoadSprite('ui/shop/coin', '.png').name\n"
      "empty = L.LoadEmptySprite().name\n"
      "clip = L.LoadAudio('click', '.wav').name\n"
      "atlas = L.LoadSpriteAtlas('ui_shop').name\n"
      "texture = L.LoadTexture2D('hero', '.png').name\n"
      "noFont = (L.LoadFont('Plain', '.ttf') == nil)\n"
      "noMaterial = (L.LoadMaterial('Glow') == nil)\n"
      "fromBytes = (L.LoadTexture2D('not a picture') ~= nil)\n"
      "video = L.LoadVideoURL('intro', '.mp4')\n"
      "L.LoadGameObjectAsync('a/b/c', nil, function(o) async = o.name end)\n"
      "L.LoadTexture2DFromWeb(" +
      LuaQuoted(server.Url("/pic.png")) +
      ", function(t) web = t.name end, nil)\n"
      "cachedFirst = L.LoadFromWeb(" +
      LuaQuoted(server.Url("/summer.bundle")) +
      ", 'App/Activity/Summer', function(b) bundle = b.name end, nil)\n"
      "L.LoadFromWeb(" +
      LuaQuoted(server.Url("/gone")) + ", nil, function(e) failed = e end)\n");
  EXPECT_TRUE(Has("prefab"));
  EXPECT_FALSE(Has("missing"));
  EXPECT_EQ(Global<std::string>("first"), "b/c");
  EXPECT_EQ(Global<std::string>("second.name"), "named");
  EXPECT_EQ(Global<std::string>("secondParent"), "Holder");
  EXPECT_EQ(Global<std::string>("coin"), "coin");
  EXPECT_EQ(Global<std::string>("empty"), "empty");
  EXPECT_EQ(Global<std::string>("clip"), "click");
  EXPECT_EQ(Global<std::string>("atlas"), "ui_shop");
  EXPECT_EQ(Global<std::string>("texture"), "hero");
  EXPECT_TRUE(Global<bool>("noFont"));
  EXPECT_TRUE(Global<bool>("noMaterial"));
  EXPECT_TRUE(Global<bool>("fromBytes"));
  EXPECT_EQ(Global<std::string>("video"), shipped() + "/video/intro.mp4");
  EXPECT_FALSE(Global<bool>("cachedFirst"));
  ASSERT_TRUE(RunUntil([&] { return Has("async") && Has("web") && Has("bundle") && Has("failed"); })) << log_->All();
  EXPECT_EQ(Global<std::string>("async"), "b/c");
  EXPECT_EQ(Global<std::string>("bundle"), "app/activity/summer");

  // Cached now: the callback runs before the call returns.
  Run("L = Vestan.Core.Loader\n"
      "web = nil\n"
      "L.LoadTexture2DFromWeb(" +
      LuaQuoted(server.Url("/pic.png")) +
      ", function(t) web = t end, nil)\n"
      "webAtOnce = (web ~= nil)\n"
      "cachedPath = L.LoadFromWeb(" +
      LuaQuoted(server.Url("/pic.png")) + ", function(p) path = p end, nil)\n");
  EXPECT_TRUE(Global<bool>("webAtOnce"));
  EXPECT_TRUE(Global<bool>("cachedPath"));
  EXPECT_EQ(Global<std::string>("path"), Loader::ToPath(server.Url("/pic.png")));
}

TEST_F(LoaderBindingsTest, BadRequestsAreScriptErrors) {
  // A load that merely finds nothing returns nil, as the test above shows. These calls are
  // malformed, for example an asynchronous load with no callback to receive the object, and must
  // end the script with an error.
  for (const char* code : {"Vestan.Core.Loader.LoadSprite('uiButton', '.png')",
                           "Vestan.Core.Loader.LoadGameObjectAsync('a/b/c', nil, nil)",
                           "Vestan.Core.Loader.LoadFromWeb('nowhere', nil, nil)"}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(Run(code), Engine::Error);
  }
}

}  // namespace
