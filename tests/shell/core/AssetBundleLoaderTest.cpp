#include "shell/core/AssetBundleLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/TextAsset.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "shell/core/DescriptionFileCodec.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using Engine::LogLevel;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::AssetBundleLoaderError;
using Vestan::Core::DescriptionFileError;

// A content store with bundles that depend on each other:
//   app/ui -> app/atlas -> app/base, app/ui -> app/fonts; app/broken is in the manifest only.
class AssetBundleLoaderTest : public Testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    pack_ = WritePack(
        "main.pack",
        {ManifestBundle({{"app/ui", {"app/atlas", "app/fonts"}},
                         {"app/atlas", {"app/base"}},
                         {"app/base", {}},
                         {"app/fonts", {}},
                         {"app/configs", {}},
                         {"app/arts", {}},
                         {"app/arts/icons", {}},
                         {"lib/shared", {}},
                         {"app/broken", {}},
                         {"app/needsbroken", {"app/broken"}},
                         {"/lead", {}}}),
         TextBundle("app/ui", {{"ui.txt", "ui"}}), TextBundle("app/atlas", {{"atlas.txt", "atlas"}}),
         TextBundle("app/base", {{"base.txt", "base"}}), TextBundle("app/fonts", {{"fonts.txt", "fonts"}}),
         TextBundle("app/configs", {{"configs.txt", "configs"}}), TextBundle("app/arts", {{"arts.txt", "arts"}}),
         TextBundle("app/arts/icons", {{"icons.txt", "icons"}}), TextBundle("lib/shared", {{"shared.txt", "shared"}}),
         TextBundle("app/needsbroken", {{"n.txt", "n"}})});
  }
  AssetBundleLoader& Store() { return AssetBundleLoader::Instance(); }
  void Start() {
    Store().Startup({pack_});
    log_->entries.clear();
  }
  std::vector<std::string> OpenLines() {
    std::vector<std::string> lines;
    for (const auto& e : log_->entries)
      if (e.text.starts_with("[AssetBundleLoader] ")) lines.push_back(e.text);
    return lines;
  }
  static std::string Line(const std::string& name, const Engine::Ref<Engine::AssetBundle>& bundle) {
    return "[AssetBundleLoader] " + name + " -> " + std::to_string(bundle ? bundle->GetInstanceID() : 0);
  }
  std::string pack_;
};

// The flag of GetPath chooses the data folder when true and the shipped folder when false. A store
// constructed directly starts with no folders, unlike the shared instance.
TEST_F(AssetBundleLoaderTest, InstanceKnowsBothFolders) {
  EXPECT_EQ(Store().GetPath(false), shipped());
  EXPECT_EQ(Store().GetPath(true), data());
  EXPECT_EQ(&AssetBundleLoader::Instance(), &Store());
  AssetBundleLoader plain;
  EXPECT_TRUE(plain.dir.empty());
  EXPECT_TRUE(plain.abMap.empty());
}

// A file present in both folders is taken from the data folder, so downloaded content overrides
// shipped content. Finding nothing is a normal result and leaves no log line.
TEST_F(AssetBundleLoaderTest, SearchFilePrefersTheDataFolder) {
  WriteRaw(shipped() + "/both.pack", "shipped");
  WriteRaw(data() + "/both.pack", "data");
  WriteRaw(shipped() + "/shipped.pack", "shipped");
  WriteRaw(data() + "/updates/1.0.2/ui.pack", "data");
  EXPECT_EQ(Store().SearchFile("both.pack"), data() + "/both.pack");
  EXPECT_EQ(Store().SearchFile("shipped.pack"), shipped() + "/shipped.pack");
  EXPECT_EQ(Store().SearchFile("updates/1.0.2/ui.pack"), data() + "/updates/1.0.2/ui.pack");
  EXPECT_EQ(Store().SearchFile("neither.pack"), std::nullopt);
  EXPECT_TRUE(log_->entries.empty()) << log_->All();
}

TEST_F(AssetBundleLoaderTest, SearchFileRefusesNamesThatLeaveTheFolders) {
  WriteRaw(dir_.path().string() + "/outside.pack", "outside");
  for (const std::string& name : std::vector<std::string>{"../outside.pack", "updates/../../outside.pack",
                                                          dir_.path().string() + "/outside.pack", ""}) {
    SCOPED_TRACE(name);
    log_->entries.clear();
    EXPECT_EQ(Store().SearchFile(name), std::nullopt);
    EXPECT_TRUE(log_->Contains(LogLevel::Error, "[AssetBundleLoader] refused the file name \"" + name + "\""))
        << log_->All();
  }
}

TEST_F(AssetBundleLoaderTest, StartupIndexesThePacksAndLoadsTheManifest) {
  bool loaded = false;
  Store().Startup({pack_}, [&] {
    loaded = true;
    EXPECT_TRUE(Store().manifest);
  });
  EXPECT_TRUE(loaded);
  ASSERT_TRUE(Store().manifest);
  ASSERT_TRUE(Store().abNames);
  EXPECT_EQ(Store().abNames->size(), 11u);
  EXPECT_EQ(Store().abNames, Store().manifest->Names());  // the manifest's own list, not a copy
  EXPECT_EQ(Store().assetCollection->Count(), 10);
  // The manifest bundle is opened through the index, logged, and closed again; it is no entry.
  EXPECT_EQ(OpenLines().size(), 1u) << log_->All();
  EXPECT_TRUE(OpenLines()[0].starts_with("[AssetBundleLoader] Android -> ")) << log_->All();
  EXPECT_FALSE(OpenLines()[0].ends_with(" -> 0"));
  EXPECT_FALSE(Engine::AssetBundle::Find("Android"));
  EXPECT_TRUE(Store().abMap.empty());
}

TEST_F(AssetBundleLoaderTest, GetNameCutsBackToTheNearestBundle) {
  Start();
  // The path is lowered, then cut at its last slash until a manifest name remains:
  // "APP/ARTS/Other/Deep/x" goes through "app/arts/other/deep" and "app/arts/other" to "app/arts".
  // The longest match wins, so icons is not cut back to arts. With no match the first segment is
  // left, which need not be a bundle; a leading slash is never cut off, hence "/other".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"App/Arts/Icons/Coin", "app/arts/icons"},
      {"app/arts/icons", "app/arts/icons"},
      {"APP/ARTS/Other/Deep/x", "app/arts"},
      {"app/Configs/script/Game_dll", "app/configs"},
      {"app/unknown/deep", "app"},
      {"NoSlash", "noslash"},
      {"app/arts/", "app/arts"},
      {"/Lead/Sub/x", "/lead"},
      {"/Other/Sub", "/other"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(Store().GetName(given), expected) << given;
}

// Load treats a store that has not started as having nothing to give, while calls that must
// resolve a name throw. UnLoadAll compares entries only, so it can answer 0 without a manifest.
TEST_F(AssetBundleLoaderTest, BeforeStartupLoadGivesNoneAndResolvingIsAnError) {
  EXPECT_FALSE(Store().Load("app/ui"));
  EXPECT_TRUE(log_->entries.empty()) << log_->All();
  EXPECT_THROW(Store().GetName("app/ui"), AssetBundleLoaderError);
  EXPECT_THROW(Store().UnLoad("app/ui", false), AssetBundleLoaderError);
  EXPECT_THROW(Store().LoadFromFile("app/ui", "ui.bundle"), AssetBundleLoaderError);
  EXPECT_EQ(Store().UnLoadAll(std::nullopt, false), 0);
}

TEST_F(AssetBundleLoaderTest, LoadOpensDependenciesFirstAndReportsThisCallsOpens) {
  Start();
  AssetBundleLoader::BundleMap loads;
  auto ui = Store().Load("App/UI/Windows/Shop", false, &loads);
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->GetName(), "app/ui");
  auto& map = Store().abMap;
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(OpenLines(),
            (std::vector<std::string>{Line("app/base", map["app/base"]), Line("app/atlas", map["app/atlas"]),
                                      Line("app/fonts", map["app/fonts"]), Line("app/ui", ui)}));
  EXPECT_EQ(loads.size(), 4u);
  for (const char* name : {"app/base", "app/atlas", "app/fonts", "app/ui"}) EXPECT_TRUE(loads[name]) << name;

  // Already open: the same bundle, nothing opened, nothing reported.
  log_->entries.clear();
  AssetBundleLoader::BundleMap again;
  EXPECT_EQ(Store().Load("app/ui", false, &again), ui);
  EXPECT_TRUE(again.empty());
  EXPECT_TRUE(OpenLines().empty());

  // A bundle sharing an open dependency opens only itself.
  AssetBundleLoader::BundleMap atlasLoads;
  auto atlas = Store().Load("app/atlas", false, &atlasLoads);
  EXPECT_EQ(atlas, map["app/atlas"]);
  EXPECT_TRUE(atlasLoads.empty());
}

TEST_F(AssetBundleLoaderTest, ForcedDependencyCheckOpensOnlyDependenciesWithoutEntries) {
  Start();
  auto ui = Store().Load("app/ui");
  ASSERT_TRUE(ui);
  // Closing fonts removes its entry while ui stays open. A plain load of ui returns at once and
  // does not notice; only the forced check walks the dependencies and reopens the one without an
  // entry.
  ASSERT_TRUE(Store().UnLoad("app/fonts", false));
  log_->entries.clear();

  EXPECT_EQ(Store().Load("app/ui"), ui);
  EXPECT_TRUE(OpenLines().empty()) << log_->All();
  EXPECT_FALSE(Store().abMap.contains("app/fonts"));

  AssetBundleLoader::BundleMap loads;
  EXPECT_EQ(Store().Load("app/ui", true, &loads), ui);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_TRUE(loads["app/fonts"]);
  EXPECT_EQ(OpenLines(), (std::vector<std::string>{Line("app/fonts", loads["app/fonts"])}));
}

TEST_F(AssetBundleLoaderTest, AFailedOpenIsTriedAgainButAFailedDependencyIsNot) {
  Start();
  EXPECT_FALSE(Store().Load("app/broken"));
  EXPECT_FALSE(Store().Load("App/Broken/x"));
  EXPECT_EQ(OpenLines(),
            (std::vector<std::string>{"[AssetBundleLoader] app/broken -> 0", "[AssetBundleLoader] app/broken -> 0"}));
  ASSERT_TRUE(Store().abMap.contains("app/broken"));
  EXPECT_FALSE(Store().abMap["app/broken"]);

  log_->entries.clear();
  EXPECT_TRUE(Store().Load("app/needsbroken"));
  EXPECT_TRUE(Store().Load("app/needsbroken", true));
  EXPECT_EQ(OpenLines().size(), 1u) << log_->All();  // only app/needsbroken itself
}

TEST_F(AssetBundleLoaderTest, LoadTimeFollowsEveryOpenOnTheFrameClock) {
  Start();
  Engine::World::Current().Run(30);
  double now = Engine::Time::time();
  // Makes sure the clock has moved, otherwise the comparison below would say nothing. Time changes
  // only with the frames run here, so the later values can be compared exactly.
  ASSERT_GT(now, 0.4);
  EXPECT_LT(AssetBundleLoader::LoadTime(), now);
  Store().Load("app/configs");
  EXPECT_EQ(AssetBundleLoader::LoadTime(), now);
  Engine::World::Current().Run(30);
  Store().Load("app/broken");  // a failed open counts too
  EXPECT_EQ(AssetBundleLoader::LoadTime(), Engine::Time::time());
  double before = AssetBundleLoader::LoadTime();
  Engine::World::Current().Run(30);
  Store().Load("app/configs");  // already open: no open, no new time
  EXPECT_EQ(AssetBundleLoader::LoadTime(), before);
}

TEST_F(AssetBundleLoaderTest, UnLoadAllMatchesTheResolvedNamesCaseSensitively) {
  Start();
  // app/broken leaves an entry without a bundle, so the map has 4 entries but only 3 open bundles.
  for (const char* name : {"app/configs", "app/arts", "lib/shared", "app/broken"}) Store().Load(name);
  ASSERT_EQ(Store().abMap.size(), 4u);
  // The prefix is compared as given and is not lowered the way GetName lowers a path, so "APP/"
  // matches no entry. The count covers bundles actually closed: "app/" matches three entries but
  // closes two.
  EXPECT_EQ(Store().UnLoadAll("APP/", false), 0);
  EXPECT_EQ(Store().UnLoadAll("app/", false), 2);
  EXPECT_TRUE(Store().abMap["lib/shared"]);
  EXPECT_FALSE(Store().abMap.contains("app/configs"));
  EXPECT_TRUE(Store().abMap.contains("app/broken"));  // holding nothing, it stays
  EXPECT_FALSE(Engine::AssetBundle::Find("app/arts"));
  EXPECT_EQ(Store().UnLoadAll(std::nullopt, false), 1);
  EXPECT_EQ(Store().abMap.size(), 1u);
}

TEST_F(AssetBundleLoaderTest, UnloadingKeepsOrDestroysTheLoadedAssets) {
  Start();
  // The second argument of UnLoad decides the fate of assets already loaded: false leaves them
  // usable after the bundle is closed, true destroys them with it.
  auto kept = Store().Load("app/configs")->LoadAsset<Engine::TextAsset>("configs.txt");
  auto destroyed = Store().Load("app/arts")->LoadAsset<Engine::TextAsset>("arts.txt");
  EXPECT_TRUE(Store().UnLoad("App/Configs/Deep", false));
  EXPECT_TRUE(Store().UnLoad("app/arts", true));
  EXPECT_FALSE(kept->IsDestroyed());
  EXPECT_EQ(kept->text(), "configs");
  EXPECT_TRUE(destroyed->IsDestroyed());
  // False means that there was nothing to close, either because the entry is gone, as here, or
  // because it holds no bundle, as with app/broken below.
  EXPECT_FALSE(Store().UnLoad("app/arts", false));
  Store().Load("app/broken");
  EXPECT_FALSE(Store().UnLoad("app/broken", false));
  EXPECT_TRUE(Store().abMap.contains("app/broken"));
  // A closed bundle opens again on the next load.
  EXPECT_EQ(TextOf("app/configs", "configs.txt"), "configs");
}

TEST_F(AssetBundleLoaderTest, ABundleClosedOutsideTheStoreIsReopenedOnlyWhenAskedForDirectly) {
  Start();
  Store().Load("app/atlas");
  // Closes the bundle behind the store's back, so its entry remains although the bundle is gone.
  // The dependency check looks only for an entry and skips it, while a direct load checks the
  // bundle itself and opens it again.
  Store().abMap["app/base"]->Unload(false);
  log_->entries.clear();
  Store().Load("app/atlas", true);
  EXPECT_TRUE(OpenLines().empty());
  EXPECT_TRUE(Store().Load("app/base"));
  EXPECT_EQ(OpenLines().size(), 1u);
}

TEST_F(AssetBundleLoaderTest, LoadFromFileOpensSingleBundleFilesOfTheDataFolder) {
  Start();
  auto web = TextBundle("app/arts/icons", {{"web.txt", "from the web"}});
  std::string name = "app/arts/icons";
  // A single bundle file starts with a line holding the bundle's name, followed by the bundle
  // bytes. For "app/arts/icons" that is 14 characters and a newline, so the engine has to open the
  // file at offset 15.
  WriteRaw(data() + "/WebCache/icons.bundle", name + "\n" + web.bytes);
  // Moves the clock on, so that the load time checked below can only come from this open and not
  // from Startup.
  Engine::World::Current().Run(10);

  auto bundle = Store().LoadFromFile("App/Arts/Icons", "WebCache/icons.bundle");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->FilePath(), data() + "/WebCache/icons.bundle");
  EXPECT_EQ(bundle->FileOffset(), name.size() + 1);
  EXPECT_EQ(Store().abMap["app/arts/icons"], bundle);
  EXPECT_EQ(AssetBundleLoader::LoadTime(), Engine::Time::time());
  EXPECT_EQ(OpenLines(), (std::vector<std::string>{Line("app/arts/icons", bundle)}));
  // The packed version of this bundle has no web.txt, so reading it shows that the file's bundle
  // now serves the name.
  EXPECT_EQ(TextOf("app/arts/icons", "web.txt"), "from the web");
  // The bundle is closed before the same file is opened a second time.
  bundle->Unload(true);

  // A full path inside the data folder is used as it is.
  auto again = Store().LoadFromFile("app/arts/icons", data() + "/WebCache/icons.bundle");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FilePath(), data() + "/WebCache/icons.bundle");
  again->Unload(true);

  log_->entries.clear();
  EXPECT_FALSE(Store().LoadFromFile("app/arts/icons", "WebCache/missing.bundle"));
  EXPECT_TRUE(log_->entries.empty()) << log_->All();

  // A file the engine cannot open: logged with 0, the entry left as it was.
  WriteRaw(data() + "/WebCache/bad.bundle", "app/configs\nnot a bundle at all, just text");
  // Removes a possible entry first, so that the last check shows that a failed file open adds
  // none. Load differs here: its failed opens do leave an empty entry.
  Store().abMap.erase("app/configs");
  EXPECT_FALSE(Store().LoadFromFile("app/configs", "WebCache/bad.bundle"));
  EXPECT_TRUE(log_->Contains(LogLevel::Info, "[AssetBundleLoader] app/configs -> 0")) << log_->All();
  EXPECT_FALSE(Store().abMap.contains("app/configs"));
}

TEST_F(AssetBundleLoaderTest, AMissingManifestEndsTheStartupAndLeavesNoManifest) {
  struct Case {
    const char* name;
    std::vector<Testing::PackBundle> bundles;
    std::optional<std::string> platform;
    std::string reason;
  };
  Engine::BundleWriter empty("Android");
  empty.Add("readme.txt", Engine::AssetKind::Text, "no manifest here");
  const std::vector<Case> cases = {
      {"platform not indexed",
       {TextBundle("app/ui", {{"ui.txt", "ui"}})},
       "Android",
       "no pack serves the manifest bundle \"Android\""},
      {"platform in other case", {ManifestBundle({{"app/ui", {}}}, "android")}, "Android", "no pack serves"},
      {"bundle without manifest", {{"Android", empty.ToBytes()}}, "Android", "holds no AssetBundleManifest"},
      {"no platform", {ManifestBundle({{"app/ui", {}}})}, std::nullopt, "Platform is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssetBundleLoader store;
    AssetBundleLoader::Platform = c.platform;
    auto pack = WritePack(std::string(c.name) + ".pack", c.bundles);
    bool loaded = false;
    try {
      store.Startup({pack}, [&] { loaded = true; });
      ADD_FAILURE() << "no error";
    } catch (const AssetBundleLoaderError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(store.manifest);
    EXPECT_FALSE(store.abNames);
    EXPECT_FALSE(store.Load("app/ui"));
    EXPECT_TRUE(Engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  }
}

TEST_F(AssetBundleLoaderTest, ASecondStartupReplacesTheIndexButKeepsOpenBundles) {
  Start();
  auto configs = Store().Load("app/configs");
  ASSERT_TRUE(configs);
  auto update = WritePack("update.pack", {ManifestBundle({{"app/configs", {}}, {"app/extra", {}}}),
                                          TextBundle("app/extra", {{"extra.txt", "extra"}})});
  // Both packs carry a manifest bundle and the later one in the list wins, so 2 names remain out
  // of 11. Open bundles are not touched: app/configs is still the same object.
  Store().Startup({pack_, update});
  EXPECT_EQ(Store().abNames->size(), 2u);
  EXPECT_EQ(Store().Load("app/configs"), configs);
  EXPECT_EQ(TextOf("app/extra", "extra.txt"), "extra");
  EXPECT_EQ(Store().GetName("app/arts/icons"), "app");  // no longer a bundle of the manifest
}

TEST_F(AssetBundleLoaderTest, AFailedSecondStartupLeavesThePreviousOneInPlace) {
  Start();
  auto manifest = Store().manifest;
  auto collection = Store().assetCollection;
  std::string noManifest = WritePack("no-manifest.pack", {TextBundle("app/other", {{"o.txt", "o"}})});
  std::string broken = data() + "/broken.pack";
  WriteDescription(broken, R"({"items":[{"off":0,"len":1}]})");
  // The first list fails for want of a manifest, the second while reading a description, after a
  // good pack. Startup must therefore finish all its work before it replaces any state, or the
  // store would be left with parts of both.
  for (const auto& files : {std::vector<std::string>{noManifest}, std::vector<std::string>{pack_, broken}}) {
    bool loaded = false;
    EXPECT_ANY_THROW(Store().Startup(files, [&] { loaded = true; }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Store().manifest, manifest);
    EXPECT_EQ(Store().assetCollection, collection);
    EXPECT_EQ(Store().abNames->size(), 11u);
    // Reading content through the store shows that the old index still works, beyond the members
    // being unchanged.
    EXPECT_EQ(TextOf("app/ui", "ui.txt"), "ui");
  }
  // The loop accepts any exception because its two lists fail with different types; this pins the
  // type for the unreadable description.
  EXPECT_THROW(Store().Startup({pack_, broken}), DescriptionFileError);
}

}  // namespace
