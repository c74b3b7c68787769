#include "shell/core/Loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/Material.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/ShellRegistration.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using Engine::LogLevel;
using Engine::TextAsset;
using Engine::World;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;
using Vestan::Core::LoaderError;

// The explicit length of 24 covers 9 characters, a newline, a zero byte, 0xFF and 12 more. Built
// from the bare literal the string would end at the zero, and a binary load that stops there would
// go unnoticed.
const std::string kScript("return {}\n\0\xFF binary tail", 24);

class LoaderTest : public Testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto pack = WritePack(
        "main.pack",
        {ManifestBundle({{"app/configs", {}}, {"app/configs/script", {}}, {"app/publics", {}}, {"app/missing", {}}}),
         TextBundle("app/configs",
                    {{"Assets/App/Configs/notes.txt", "notes"}, {"Assets/App/Configs/Lang/en.json", "{}"}}),
         TextBundle("app/configs/script", {{"Assets/App/Configs/script/Game.dll.bytes", kScript}}),
         TextBundle("app/publics", {{"Assets/App/Shaders/Blur.txt", "blur"}})});
    AssetBundleLoader::Instance().Startup({pack});
    log_->entries.clear();
  }
  // The Loader component on the persistent object "Game", enabled with the given periods.
  Loader* MakeLoader(float bundlePeriod = 3, float assetsPeriod = 60) {
    game_ = Engine::SceneObject::Create("Game");
    Loader* loader = game_->AddComponent<Loader>();
    loader->SetEnabled(false);
    loader->intervalOfUnloadBundle = bundlePeriod;
    loader->intervalOfUnloadAssets = assetsPeriod;
    loader->SetEnabled(true);
    return loader;
  }
  // Runs frames until the frame clock reaches the time (within a frame).
  static void RunUntil(double seconds) {
    while (Engine::Time::time() + 1e-6 < seconds) World::Current().Step();
  }
  static bool IsOpen(const std::string& name) { return static_cast<bool>(Engine::AssetBundle::Find(name)); }
  Engine::SceneObject* game_ = nullptr;
};

TEST_F(LoaderTest, DefaultsOfTheConfiguration) {
  EXPECT_EQ(Loader::AssetBundlePrefix, "app/");
  EXPECT_EQ(Loader::AssetRoot, "Assets/App/");
  EXPECT_EQ(Loader::PathOfPrefab, "Prefabs/");
  EXPECT_EQ(Loader::PathOfText, "Configs/");
  EXPECT_EQ(Loader::PathOfBinary, "Configs/");
  EXPECT_EQ(Loader::PathOfFont, "Fonts/");
  EXPECT_EQ(Loader::PathOfAudio, "Audios/");
  EXPECT_EQ(Loader::PathOfMaterial, "Publics/Materials/");
  EXPECT_EQ(Loader::PathOfSpriteAtlas, "Atlas/");
  EXPECT_EQ(Loader::PathOfSprite, "Arts/");
  EXPECT_EQ(Loader::PathOfTexture2D, "Arts/");
  EXPECT_EQ(Loader::WebCache, "WebCache");
  EXPECT_EQ(Loader::GetPlatform(), "Android");
  Loader loader;
  EXPECT_EQ(loader.intervalOfUnloadBundle, 3);
  EXPECT_EQ(loader.intervalOfUnloadAssets, 60);
  EXPECT_FALSE(loader.useGC);
}

TEST_F(LoaderTest, LoadsDeriveTheBundleAndTheAssetNameFromThePath) {
  // Configs/notes.txt leads to bundle app/configs and asset Assets/App/Configs/notes.txt.
  auto notes = Loader::Load<TextAsset>("Configs/notes.txt");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->text(), "notes");
  EXPECT_EQ(Loader::LoadText("notes", ".txt"), "notes");
  // The file sits in a Lang subfolder that has no bundle of its own, so the request has to settle
  // on the parent app/configs. It is packed as en.json and asked for as EN, so case must not
  // matter.
  EXPECT_EQ(Loader::LoadText("Lang/EN", ".json"), "{}");
  // The script image: Configs/script/Game.dll.bytes asks for app/Configs/script/Game_dll.
  auto image = Loader::LoadBinary("script/Game.dll", ".bytes");
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->begin(), image->end()), kScript);
  EXPECT_TRUE(AssetBundleLoader::Instance().abMap["app/configs/script"]);
  // A named bundle: the path only names the asset.
  auto blur = Loader::Load<TextAsset>("Shaders/Blur.txt", "publics");
  ASSERT_TRUE(blur);
  EXPECT_EQ(blur->text(), "blur");
  // Here the bundle opens but holds no such asset. The result is an empty optional, which a caller
  // can tell from an empty text.
  EXPECT_EQ(Loader::LoadText("missing", ".txt"), std::nullopt);
  EXPECT_EQ(Loader::LoadBinary("script/Other.dll", ".bytes"), std::nullopt);
}

TEST_F(LoaderTest, NothingLoadsWhileTheStoreIsNotInUse) {
  // With a component present an asynchronous load could run, so the missing callback below is due
  // to IsUsing alone.
  MakeLoader();
  AssetBundleLoader::IsUsing = false;
  bool called = false;
  EXPECT_FALSE(Loader::Load<TextAsset>("Configs/notes.txt"));
  EXPECT_FALSE(Loader::Load<TextAsset>("Configs/notes.txt", std::nullopt, [&](auto) { called = true; }));
  EXPECT_EQ(Loader::LoadText("notes", ".txt"), std::nullopt);
  World::Current().Run(5);
  EXPECT_FALSE(called);
  EXPECT_TRUE(AssetBundleLoader::Instance().abMap.empty());
  EXPECT_TRUE(log_->entries.empty()) << log_->All();
}

TEST_F(LoaderTest, ABundleThatCannotBeOpenedGivesNoneAndNoCallback) {
  MakeLoader();
  bool called = false;
  // The first folder gives app/missing, listed in the manifest but absent from the pack. The store
  // logs the failed open at Info level with 0 as its result.
  EXPECT_FALSE(Loader::Load<TextAsset>("Missing/thing.txt"));
  EXPECT_FALSE(Loader::Load<TextAsset>("Missing/thing.txt", std::nullopt, [&](auto) { called = true; }));
  World::Current().Run(5);
  EXPECT_FALSE(called);
  EXPECT_TRUE(log_->Contains(LogLevel::Info, "[AssetBundleLoader] app/missing -> 0")) << log_->All();
}

TEST_F(LoaderTest, AnAssetOfAnotherTypeIsNone) {
  MakeLoader();
  EXPECT_FALSE(Loader::Load<Engine::Material>("Configs/notes.txt"));
  int calls = 0;
  // Starts out non-null, so the final check proves that the callback delivered a null and not
  // merely that nothing was assigned.
  std::shared_ptr<Engine::Material> got = std::make_shared<Engine::Material>("x", "y");
  Loader::Load<Engine::Material>("Configs/notes.txt", std::nullopt, [&](std::shared_ptr<Engine::Material> m) {
    ++calls;
    got = std::move(m);
  });
  World::Current().Run(3);
  // An opened bundle with an unsuitable asset still calls back, once and with null. A bundle that
  // cannot be opened gives no callback at all.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(got);
}

TEST_F(LoaderTest, BadRequestsAreErrors) {
  // Without an extension the path is refused with an exception, although the bundle it points to
  // exists.
  EXPECT_THROW(Loader::Load<TextAsset>("Configs/notes"), LoaderError);
  // A synchronous load needs no Loader component.
  EXPECT_TRUE(Loader::Load<TextAsset>("Shaders/Blur.txt", "publics"));
  // No Loader component: an asynchronous load cannot run.
  EXPECT_THROW(Loader::Load<TextAsset>("Configs/notes.txt", std::nullopt, [](auto) {}), LoaderError);
  MakeLoader();
  // Destroying the component must also end its use for asynchronous loads: the next request throws
  // as if there had never been one.
  World::Current().DestroyImmediate(game_);
  EXPECT_THROW(Loader::Load<TextAsset>("Configs/notes.txt", std::nullopt, [](auto) {}), LoaderError);
}

TEST_F(LoaderTest, AsynchronousLoadsCallBackOnALaterFrame) {
  MakeLoader();
  std::shared_ptr<TextAsset> got;
  int calls = 0;
  // The return value of an asynchronous request is null even when the load will succeed; the asset
  // arrives through the callback.
  EXPECT_FALSE(Loader::Load<TextAsset>("Configs/notes.txt", std::nullopt, [&](std::shared_ptr<TextAsset> t) {
    ++calls;
    got = std::move(t);
  }));
  EXPECT_EQ(calls, 0);
  World::Current().Run(3);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text(), "notes");
}

TEST_F(LoaderTest, AnAsynchronousLoadDiesWithItsComponent) {
  // The second pass makes a fresh object, as the first one is still there but inactive. In both
  // passes the request is already under way when its component stops, and the callback is dropped
  // without a null result.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    MakeLoader();
    bool called = false;
    Loader::Load<TextAsset>("Configs/notes.txt", std::nullopt, [&](auto) { called = true; });
    if (destroy)
      Engine::Destroy(game_);
    else
      game_->SetActive(false);
    World::Current().Run(5);
    EXPECT_FALSE(called);
  }
}

TEST_F(LoaderTest, ChangedPrefixesApplyToLaterLoads) {
  auto before = Loader::Load<TextAsset>("Configs/notes.txt");
  // The bundle is still app/configs, but the asset asked for is now
  // Assets/Other/Configs/notes.txt, which it does not hold.
  Loader::AssetRoot = "Assets/Other/";
  EXPECT_FALSE(Loader::Load<TextAsset>("Configs/notes.txt"));
  Loader::AssetRoot = "Assets/App/";
  // The root is put back first, so this failure comes from the prefix alone. No bundle matches
  // zzz/Configs, and the request ends at the shortened name zzz.
  Loader::AssetBundlePrefix = "zzz/";
  log_->entries.clear();
  EXPECT_FALSE(Loader::Load<TextAsset>("Configs/notes.txt"));
  EXPECT_TRUE(log_->Contains("[AssetBundleLoader] zzz -> 0")) << log_->All();
  Loader::AssetBundlePrefix = "app/";
  // The failed requests in between leave the loaded asset alone: the same object comes back.
  EXPECT_EQ(Loader::Load<TextAsset>("Configs/notes.txt"), before);
  EXPECT_EQ(before->text(), "notes");
}

TEST_F(LoaderTest, ToPathKeepsPathAndQueryAsOneEscapedFileName) {
  const std::string cache = (Engine::Paths::dataFolder() / "WebCache").string() + "/";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://cdn.example.com/img/Coin.png?size=2&v=1", "%2fimg%2fCoin.png%3fsize%3d2%26v%3d1"},
      {"http://other.example/img/Coin.png?size=2&v=1", "%2fimg%2fCoin.png%3fsize%3d2%26v%3d1"},
      {"http://h/x", "%2fx"},
      {"https://h.example/a b/\xC3\xBC~_-.(*)", "%2fa+b%2f%c3%bc~_-.(*)"},
      {"https://h.example/%41+#top", "%2f%2541%2b%23top"},
      {"https://h.example/", "%2f"},
  };
  for (const auto& [uri, name] : cases) EXPECT_EQ(Loader::ToPath(uri), cache + name) << uri;
  Loader::WebCache = "Pictures";
  EXPECT_EQ(Loader::ToPath("https://h.example/x"), (Engine::Paths::dataFolder() / "Pictures").string() + "/%2fx");
  for (const char* uri : {"https://h.example", "http://h", "a/b/c", ""})
    EXPECT_THROW(Loader::ToPath(uri), LoaderError) << uri;
}

TEST_F(LoaderTest, InitRunsOnceAndMakesTheWebCacheFolder) {
  // Other code may have registered handlers before, so the tests compare with this starting count.
  size_t handlers = Engine::SpriteAtlasManager::HandlerCount();
  Loader::Init();
  Loader::Init();
  EXPECT_EQ(Engine::SpriteAtlasManager::HandlerCount(), handlers + 1);
  EXPECT_TRUE(std::filesystem::is_directory(Engine::Paths::dataFolder() / "WebCache"));
  // Creating the component initialises Loader as well, and after an explicit Init that must not
  // add a second handler.
  MakeLoader();
  EXPECT_EQ(Engine::SpriteAtlasManager::HandlerCount(), handlers + 1);
}

TEST_F(LoaderTest, TheComponentInitialisesTheLoaderWhenCreated) {
  size_t handlers = Engine::SpriteAtlasManager::HandlerCount();
  // Set before the component exists, because the folder is made under the name that holds at
  // initialisation.
  Loader::WebCache = "Cache";
  MakeLoader();
  EXPECT_EQ(Engine::SpriteAtlasManager::HandlerCount(), handlers + 1);
  EXPECT_TRUE(std::filesystem::is_directory(Engine::Paths::dataFolder() / "Cache"));
}

TEST_F(LoaderTest, FreeClosesBundlesOnlyAfterTheKeepTime) {
  World::Current().Run(30);
  auto notes = Loader::Load<TextAsset>("Configs/notes.txt");
  ASSERT_TRUE(IsOpen("app/configs"));
  RunUntil(3.4);
  Loader::Free(3);
  EXPECT_TRUE(IsOpen("app/configs"));
  AssetBundleLoader::IsUsing = false;
  RunUntil(3.6);
  Loader::Free(3);
  EXPECT_TRUE(IsOpen("app/configs"));
  AssetBundleLoader::IsUsing = true;
  Loader::Free(3);
  EXPECT_FALSE(IsOpen("app/configs"));
  EXPECT_TRUE(AssetBundleLoader::Instance().abMap.empty());
  EXPECT_EQ(notes->text(), "notes");                      // loaded assets stay
  EXPECT_EQ(Loader::LoadText("notes", ".txt"), "notes");  // and the bundle opens again
}

TEST_F(LoaderTest, TheBundleTimerClosesBundlesIdleForThreeSeconds) {
  MakeLoader();
  Loader::LoadText("notes", ".txt");  // opened at 0 s
  RunUntil(2.9);
  EXPECT_TRUE(IsOpen("app/configs"));
  // The extra 0.05 s makes sure that the frame carrying the tick has run.
  RunUntil(3.05);  // the tick at 3 s
  EXPECT_FALSE(IsOpen("app/configs"));

  RunUntil(4);
  Loader::LoadText("notes", ".txt");  // opened at 4 s: still open at the tick at 6 s
  // At this tick the bundle is 2 s old and is kept; the next one, at 9 s, finds it 5 s old. A
  // bundle can thus stay open well beyond three seconds.
  RunUntil(6.05);
  EXPECT_TRUE(IsOpen("app/configs"));
  RunUntil(9.05);
  EXPECT_FALSE(IsOpen("app/configs"));
}

TEST_F(LoaderTest, TimerPeriodsAreReadWhenTheComponentIsEnabled) {
  // A bundle period of 0 starts no timer, so the bundle is still open after ten idle seconds.
  Loader* loader = MakeLoader(0);
  Loader::LoadText("notes", ".txt");
  RunUntil(10);
  EXPECT_TRUE(IsOpen("app/configs"));
  loader->intervalOfUnloadBundle = 1;  // no effect while enabled
  RunUntil(12);
  EXPECT_TRUE(IsOpen("app/configs"));
  loader->SetEnabled(false);
  loader->SetEnabled(true);  // ticks at 13 s, 14 s, ...
  RunUntil(13.05);
  EXPECT_FALSE(IsOpen("app/configs"));

  // Disabled: no ticks at all.
  Loader::LoadText("notes", ".txt");
  loader->SetEnabled(false);
  RunUntil(30);
  EXPECT_TRUE(IsOpen("app/configs"));
  loader->intervalOfUnloadBundle = 4;
  // Enabling starts a full new period. The bundle has been idle since about 13 s, yet it stays
  // open until the first tick.
  loader->SetEnabled(true);  // first tick at 34 s
  RunUntil(33.9);
  EXPECT_TRUE(IsOpen("app/configs"));
  RunUntil(34.05);
  EXPECT_FALSE(IsOpen("app/configs"));
}

TEST_F(LoaderTest, TheAssetTimerSweepsTheCacheAndUnusedAssets) {
  // The bundle period of 0 keeps bundle closing out of the picture; the asset sweep comes every 2
  // s.
  Loader* loader = MakeLoader(0, 2);
  loader->useGC = true;
  Engine::ScriptDomain domain;
  lua_State* L = domain.State();
  lua_gc(L, LUA_GCSTOP);  // only the sweep collects
  // The 20000 small tables are unreachable once the chunk returns, but with the collector stopped
  // they stay in the count, which Lua gives in kilobytes.
  auto garbage = [&] {
    domain.Run("local t = {} for i = 1, 20000 do t[i] = {i} end", "garbage");
    return lua_gc(L, LUA_GCCOUNT);
  };
  int full = garbage();
  Loader::tempCache["Prefabs/ui/main.prefab"] = Loader::Load<TextAsset>("Configs/Lang/en.json");
  auto kept = Loader::Load<TextAsset>("Configs/notes.txt");
  // Only a weak reference is kept here, against the strong one in kept, so the sweep has one asset
  // to drop and one to spare.
  std::weak_ptr<TextAsset> dropped = Loader::Load<TextAsset>("Shaders/Blur.txt", "publics");
  EXPECT_FALSE(dropped.expired());  // the engine holds what it loaded until the sweep
  RunUntil(1.9);
  EXPECT_EQ(Loader::tempCache.size(), 1u);
  EXPECT_EQ(lua_gc(L, LUA_GCCOUNT), full);
  RunUntil(2.05);
  EXPECT_TRUE(Loader::tempCache.empty());
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(kept->text(), "notes");
  EXPECT_LT(lua_gc(L, LUA_GCCOUNT), full / 2);  // collected

  // Unlike the periods, useGC is read at each sweep: the change works without enabling the
  // component again, and the sweep at 4 s leaves the script memory as it is.
  loader->useGC = false;
  full = garbage();
  RunUntil(4.05);
  EXPECT_EQ(lua_gc(L, LUA_GCCOUNT), full);
}

TEST_F(LoaderTest, TheComponentTypeIsRegisteredByName) {
  Vestan::RegisterComponentTypes();
  // Registering the types a second time must do no harm.
  Vestan::RegisterComponentTypes();
  const auto* type = Engine::ComponentRegistry::Find("Loader");
  ASSERT_TRUE(type);
  auto* game = Engine::SceneObject::Create("Game");
  // The type found by name creates the component without naming the class in code; the cast then
  // proves that it is a Loader with its default period.
  auto* component = dynamic_cast<Loader*>(game->AddComponent(*type));
  ASSERT_TRUE(component);
  EXPECT_EQ(component->intervalOfUnloadBundle, 3);
}

}  // namespace
