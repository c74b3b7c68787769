#include <gtest/gtest.h>

#include "engine/assets/Sprite.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/core/TemplatePrototypes.h"
#include "tests/support/store/PackedStore.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using Engine::World;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;
using Vestan::Core::LoaderError;

// A component that templates carry: an asset reference and a count of creation hooks.
struct Badge : Engine::Behaviour {
  static constexpr std::string_view TypeName = "Badge";
  template <class V>
  static void Fields(V& v) {
    // The names given here are the keys that a template uses under "fields".
    v("picture", &Badge::picture);
    v("icon", &Badge::icon);
    v("label", &Badge::label);
  }
  std::shared_ptr<Engine::Texture2D> picture;
  std::shared_ptr<Engine::Sprite> icon;  // the same picture, asked for as a sprite
  std::string label;
  // Shared by all Badges, so SetUp resets it before each test.
  static inline int awakes = 0;
  void Awake() override { ++awakes; }
};

class TypedLoadsTest : public Testing::PackedStoreTest {
 protected:
  void SetUp() override {
    PackedStoreTest::SetUp();
    Badge::awakes = 0;
    Engine::ComponentRegistry::Register<Badge>();
    Write("App/Arts/hero.png", Png(6, 3, Engine::Color(1, 0, 0, 1)));
    Write("App/Arts/sheet.png", Png(8, 8));
    Write("App/Arts/UI/shop/coin.png", Png(5, 5));   // upper case: not the ui group
    Write("App/Arts/icon/bag/gold.png", Png(7, 2));  // the icon group without an atlas
    Write("App/Atlas/ui_shop.spriteatlas", R"({"tag": "ui_shop", "texture": "Assets/App/Arts/sheet.png",
        "sprites": [{"name": "coin", "rect": [0, 0, 2, 2]}, {"name": "gem", "rect": [2, 2, 4, 4]}]})");
    Write("App/Arts/late.sprite", R"({"name": "coin", "atlas": "ui_shop"})");
    Write("App/Arts/lost.sprite", R"({"name": "coin", "atlas": "ui_nowhere"})");
    Write("App/Prefabs/solo.prefab", Template("Solo", "[1, 2, 3]"));
    Write("App/Prefabs/a/b/c.prefab", Template("Deep", "[0, 0, 0]"));
    Write("App/Prefabs/broken.prefab", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
    Write("App/Fonts/Plain.ttf", SystemFont());
    Write("App/Audios/click.wav", Wav(80));
    Write("App/Publics/Materials/Glow.mat",
          R"({"shader": "UI/Default", "textures": {"_MainTex": "Assets/App/Arts/hero.png"}})");
    Mount({"App/Arts", "App/Atlas", "App/Prefabs", "App/Fonts", "App/Audios", "App/Publics"});
  }

  // A real TrueType font (fonts-dejavu-core is a build dependency).
  static std::string SystemFont() {
    // If the file cannot be opened, the result is an empty string.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A template of one object with a child, a Badge naming the hero picture.
  static std::string Template(const std::string& name, const std::string& position) {
    // Both texts go in unescaped, so position must be a JSON array. Picture and icon name the same
    // file; the type of the Badge field decides whether a texture or a sprite is loaded.
    return R"({"objects": [{"name": ")" + name + R"(", "transform": {"localPosition": )" + position +
           R"(}, "components": [{"type": "Badge", "fields": {"picture": {"asset": "Assets/App/Arts/hero.png"},
           "icon": {"asset": "Assets/App/Arts/hero.png"}, "label": "x"}}], "children": [{"name": "Child"}]}]})";
  }

  Loader* MakeLoader(float assetsPeriod = 60) {
    auto* game = Engine::SceneObject::Create("Game");
    Loader* loader = game->AddComponent<Loader>();
    loader->SetEnabled(false);
    // No bundle timer: bundles close when the test closes them, which keeps the counts from Opens
    // exact.
    loader->intervalOfUnloadBundle = 0;
    loader->intervalOfUnloadAssets = assetsPeriod;
    loader->SetEnabled(true);
    return loader;
  }
  // How often the store opened the bundle since the log was last cleared.
  size_t Opens(const std::string& bundle) {
    size_t n = 0;
    // The name must stand at the start of the entry and be followed by the arrow, so bundles in
    // subfolders are not counted. The result after the arrow is ignored, so failed opens count
    // too.
    for (const auto& e : log_->entries)
      if (e.text.rfind("[AssetBundleLoader] " + bundle + " -> ", 0) == 0) ++n;
    return n;
  }
  // Assets already loaded stay usable, as the false argument leaves them in place.
  static void CloseBundles() { AssetBundleLoader::Instance().UnLoadAll(std::nullopt, false); }
  static void RunUntil(double seconds) {
    while (Engine::Time::time() + 1e-6 < seconds) World::Current().Step();
  }
};

TEST_F(TypedLoadsTest, TemplatesAndClipsAreCachedMissesIncludedUntilTheSweep) {
  MakeLoader(2);
  CloseBundles();
  log_->entries.clear();
  EXPECT_EQ(Loader::LoadPrefab("missing"), nullptr);
  // With the bundle left open a second request would log no open either way; closing it makes the
  // count show whether the store was asked.
  CloseBundles();
  EXPECT_EQ(Loader::LoadPrefab("missing"), nullptr);  // from the cache: the store is not asked
  EXPECT_EQ(Opens("app/prefabs"), 1u);
  // The miss is kept as an entry with a null value, under folder, name and extension.
  ASSERT_TRUE(Loader::tempCache.contains("Prefabs/missing.prefab"));

  auto solo = Loader::LoadPrefab("solo");
  ASSERT_TRUE(solo);
  EXPECT_EQ(Loader::LoadPrefab("solo"), solo);
  auto click = Loader::LoadAudio("click", ".wav");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->samples(), 80);
  EXPECT_EQ(Loader::LoadAudio("click", ".wav"), click);
  EXPECT_EQ(Loader::LoadAudio("none", ".wav"), nullptr);
  EXPECT_TRUE(Loader::tempCache.contains("Audios/none.wav"));

  RunUntil(2.05);  // the sweep empties the cache; the next miss asks again
  EXPECT_TRUE(Loader::tempCache.empty());
  CloseBundles();
  log_->entries.clear();
  EXPECT_EQ(Loader::LoadPrefab("missing"), nullptr);
  EXPECT_EQ(Opens("app/prefabs"), 1u);

  // An entry of another type under the path is the caller's error.
  Loader::tempCache["Audios/odd.wav"] = Loader::LoadPrefab("solo");
  EXPECT_THROW(Loader::LoadAudio("odd", ".wav"), LoaderError);
}

TEST_F(TypedLoadsTest, UncachedKindsLoadFromTheirFolders) {
  auto font = Loader::LoadFont("Plain", ".ttf");
  ASSERT_TRUE(font) << log_->All();
  auto glow = Loader::LoadMaterial("Glow");
  ASSERT_TRUE(glow);
  ASSERT_TRUE(glow->mainTexture()) << log_->All();
  auto hero = Loader::LoadTexture2D("hero", ".png");
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->width(), 6);
  EXPECT_EQ(glow->mainTexture(), hero);
  EXPECT_EQ(Loader::LoadFont("Plain", ".otf"), nullptr);
  EXPECT_EQ(Loader::LoadMaterial("Dull"), nullptr);
  EXPECT_EQ(Loader::LoadTexture2D("villain", ".png"), nullptr);
  EXPECT_TRUE(Loader::tempCache.empty());
  // Each miss names what was asked for, and nothing else is said.
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "no asset 'Fonts/Plain.otf' in bundle app/fonts")) << log_->All();
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "no asset 'Publics/Materials/Dull.mat' in bundle app/publics"));
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "no asset 'Arts/villain.png' in bundle app/arts"));
  EXPECT_EQ(log_->Count(LogLevel::Warning) + log_->Count(LogLevel::Error), 3u) << log_->All();
}

TEST_F(TypedLoadsTest, AMissingAtlasIsNeverAskedForAgain) {
  MakeLoader(1);
  auto shop = Loader::LoadSpriteAtlas("ui_shop");
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->tag(), "ui_shop");
  CloseBundles();
  log_->entries.clear();
  EXPECT_EQ(Loader::LoadSpriteAtlas("ui_nowhere"), nullptr);
  // With a period of one second three sweeps have passed by now.
  RunUntil(3.05);  // sweeps do not empty the atlas cache
  CloseBundles();
  EXPECT_EQ(Loader::LoadSpriteAtlas("ui_nowhere"), nullptr);
  EXPECT_EQ(Loader::LoadSpriteAtlas("ui_shop"), shop);
  // The single open belongs to the first request for ui_nowhere. The later calls were answered by
  // the cache, which holds the atlas and the miss: two entries.
  EXPECT_EQ(Opens("app/atlas"), 1u);
  EXPECT_EQ(Loader::cacheSpriteAtlas.size(), 2u);
}

TEST_F(TypedLoadsTest, SpritesComeFromTheAtlasOfTheirGroupOrFromTheirFolder) {
  struct Case {
    std::string name;
    std::string sprite;  // expected sprite name
    float width;
  };
  const std::vector<Case> cases = {
      {"ui/shop/coin", "coin", 2},                                 // sprite of atlas ui_shop
      {"ui/shop/gem", "gem", 4},    {"ui/shop/ruby", "empty", 4},  // the atlas lacks it: the loose one is not tried
      {"icon/bag/gold", "gold", 7},                                // no atlas icon_bag: the loose sprite
      {"UI/shop/coin", "coin", 5},                                 // upper case is not the group
      {"hero", "hero", 6},                                         // a picture as a whole-picture sprite
      {"villain", "empty", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sprite = Loader::LoadSprite(c.name, ".png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetName(), c.sprite);
    EXPECT_EQ(sprite->rect().width, c.width);
  }
  EXPECT_THROW(Loader::LoadSprite("uiButton", ".png"), LoaderError);
  EXPECT_THROW(Loader::LoadSprite("icon", ".png"), LoaderError);
}

TEST_F(TypedLoadsTest, ThePlaceholderIsOneWhiteSpriteNamedEmpty) {
  auto empty = Loader::LoadEmptySprite();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetName(), "empty");
  EXPECT_EQ(empty->texture(), Engine::Texture2D::whiteTexture());
  EXPECT_EQ(empty->rect().x, 0);
  EXPECT_EQ(empty->rect().y, 0);
  EXPECT_EQ(empty->rect().width, 4);
  EXPECT_EQ(empty->rect().height, 4);
  EXPECT_EQ(empty->pivot().x, 0.5f);
  EXPECT_EQ(empty->pivot().y, 0.5f);
  EXPECT_EQ(empty->pixelsPerUnit(), 100);
  EXPECT_EQ(Loader::emptySprite, empty);
  // A failed sprite load returns this same object, so callers can recognise it by comparing
  // pointers.
  EXPECT_EQ(Loader::LoadSprite("villain", ".png"), empty);
  // Loader's static reference has to carry the placeholder through a sweep of unused assets.
  Engine::Resources::UnloadUnusedAssets();
  EXPECT_EQ(Loader::LoadEmptySprite(), empty);
}

TEST_F(TypedLoadsTest, TheEngineGetsAtlasesThroughTheLoader) {
  // There is no component here to initialise Loader, so this call registers the handler that
  // answers the engine's atlas requests.
  Loader::Init();
  auto late = Loader::Load<Engine::Sprite>("Arts/late.sprite");
  // The atlas was requested, loaded and bound within the load call, so no frame has to pass.
  ASSERT_TRUE(late);
  ASSERT_TRUE(late->texture());  // bound to ui_shop's "coin"
  EXPECT_EQ(late->rect().width, 2);
  EXPECT_TRUE(Loader::cacheSpriteAtlas.contains("ui_shop"));
  EXPECT_FALSE(log_->Contains("Fail to atlasRequested"));

  auto lost = Loader::Load<Engine::Sprite>("Arts/lost.sprite");
  // Without its atlas the sprite still loads, but it has no texture; the failure shows only in the
  // log.
  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->texture());
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "Fail to atlasRequested: ui_nowhere")) << log_->All();
}

TEST_F(TypedLoadsTest, InstancesAreNamedAfterTheFirstFolderAndKeepTheirLocalPlacement) {
  auto* holder = Engine::SceneObject::Create("Holder");
  holder->GetTransform()->SetPosition({10, 0, 0});
  struct Case {
    std::string name;
    Engine::Transform* parent;
    std::string instanceName;
  };
  for (const Case& c : std::vector<Case>{{"solo", nullptr, "solo"},
                                         {"a/b/c", holder->GetTransform(), "b/c"},
                                         {"solo", holder->GetTransform(), "solo"}}) {
    SCOPED_TRACE(c.name);
    Engine::SceneObject* instance = Loader::LoadGameObject(c.name, c.parent);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetName(), c.instanceName);
    EXPECT_EQ(instance->GetTransform()->GetParent(), c.parent);
    EXPECT_TRUE(instance->IsActiveInHierarchy());
    ASSERT_EQ(instance->GetTransform()->GetChildCount(), 1);
    EXPECT_EQ(instance->GetTransform()->GetChild(0)->GetSceneObject()->GetName(), "Child");
    auto* badge = instance->GetComponent<Badge>();
    ASSERT_TRUE(badge);
    ASSERT_TRUE(badge->picture);
    EXPECT_EQ(badge->picture->width(), 6);
    ASSERT_TRUE(badge->icon);
    EXPECT_EQ(badge->icon->texture(), badge->picture);
  }
  Engine::SceneObject* placed = holder->GetTransform()->Find("solo")->GetSceneObject();
  EXPECT_EQ(placed->GetTransform()->GetLocalPosition().x, 1);
  EXPECT_EQ(placed->GetTransform()->GetPosition().x, 11);
  EXPECT_EQ(Badge::awakes, 3);
  EXPECT_EQ(Loader::LoadGameObject("missing"), nullptr);
  EXPECT_EQ(Loader::LoadGameObject(nullptr, "solo"), nullptr);
}

TEST_F(TypedLoadsTest, InstancesAreCopiesOfOnePrototypeReadWithTheBundlesClosed) {
  auto solo = Loader::LoadPrefab("solo");
  ASSERT_TRUE(solo);
  CloseBundles();  // the template's picture lives in app/arts, opened again for the reference
  Engine::SceneObject* first = Loader::LoadGameObject(solo, "first", nullptr);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->GetComponent<Badge>()->picture);
  first->GetComponent<Badge>()->label = "changed";
  // The first instance creates the prototype, and the count staying at 1 below shows that the
  // second reuses it.
  EXPECT_EQ(Vestan::Core::TemplatePrototypes::Count(), 1u);
  Engine::SceneObject* second = Loader::LoadGameObject(solo, "second", nullptr);
  // The second copy comes from the prototype and not from the first instance, so the changed label
  // does not carry over. The picture is shared, not copied.
  EXPECT_EQ(second->GetComponent<Badge>()->label, "x");
  EXPECT_EQ(second->GetComponent<Badge>()->picture, first->GetComponent<Badge>()->picture);
  EXPECT_EQ(Vestan::Core::TemplatePrototypes::Count(), 1u);
}

TEST_F(TypedLoadsTest, ATemplateThatDoesNotReadGivesNoneAndAnError) {
  EXPECT_EQ(Loader::LoadGameObject("broken"), nullptr);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "[Loader] cannot instantiate broken")) << log_->All();
  EXPECT_TRUE(log_->Contains("NoSuchType")) << log_->All();
}

TEST_F(TypedLoadsTest, AsynchronousInstancesComeLaterUnlessTheTemplateIsCached) {
  MakeLoader();
  std::vector<Engine::SceneObject*> got;
  int calls = 0;
  auto onLoaded = [&](Engine::SceneObject* o) {
    ++calls;
    got.push_back(o);
  };
  Loader::LoadGameObjectAsync("a/b/c", nullptr, onLoaded);
  EXPECT_EQ(calls, 0);
  World::Current().Run(3);
  ASSERT_EQ(calls, 1);
  ASSERT_TRUE(got[0]);
  EXPECT_EQ(got[0]->GetName(), "b/c");
  EXPECT_TRUE(Loader::tempCache.contains("Prefabs/a/b/c.prefab"));

  // Callers must be ready for both orders: the callback can run inside the call or on a later
  // frame, depending on whether the template is cached.
  Loader::LoadGameObjectAsync("a/b/c", nullptr, onLoaded);  // cached: before returning
  ASSERT_EQ(calls, 2);
  ASSERT_TRUE(got[1]);
  EXPECT_NE(got[1], got[0]);

  // A missing template calls back with none, later, then at once from the cache.
  Loader::LoadGameObjectAsync("missing", nullptr, onLoaded);
  EXPECT_EQ(calls, 2);
  World::Current().Run(3);
  ASSERT_EQ(calls, 3);
  EXPECT_EQ(got[2], nullptr);
  Loader::LoadGameObjectAsync("missing", nullptr, onLoaded);
  ASSERT_EQ(calls, 4);
  EXPECT_EQ(got[3], nullptr);

  // An entry of another kind gives none too.
  Loader::tempCache["Prefabs/odd.prefab"] = Loader::LoadAudio("click", ".wav");
  Loader::LoadGameObjectAsync("odd", nullptr, onLoaded);
  ASSERT_EQ(calls, 5);
  EXPECT_EQ(got[4], nullptr);

  // An instance nobody receives makes no sense to load, so a null callback is refused by an
  // exception.
  EXPECT_THROW(Loader::LoadGameObjectAsync("solo", nullptr, nullptr), LoaderError);
}

TEST_F(TypedLoadsTest, AsynchronousInstancesGoUnderTheirParentIfItIsStillThere) {
  MakeLoader();
  auto* holder = Engine::SceneObject::Create("Holder");
  auto* doomed = Engine::SceneObject::Create("Doomed");
  std::vector<Engine::SceneObject*> got;
  Loader::LoadGameObjectAsync("solo", holder->GetTransform(), [&](Engine::SceneObject* o) { got.push_back(o); });
  Loader::LoadGameObjectAsync("a/b/c", doomed->GetTransform(), [&](Engine::SceneObject* o) { got.push_back(o); });
  // The parent goes away after the request and before the load is done. No instance is placed at
  // the root instead: the callback gets null and a warning names the template.
  Engine::Destroy(doomed);
  World::Current().Run(3);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_TRUE(got[0]);
  EXPECT_EQ(got[0]->GetTransform()->GetParent(), holder->GetTransform());
  EXPECT_EQ(got[0]->GetTransform()->GetLocalPosition().y, 2);
  EXPECT_EQ(got[1], nullptr);
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "a/b/c loaded after its parent was destroyed")) << log_->All();
}

TEST_F(TypedLoadsTest, AsynchronousInstancesThatCannotStartNeverCallBack) {
  MakeLoader();
  int calls = 0;
  // First way to fail: the store is not in use when the request is made. Turning it on again
  // afterwards does not revive the request.
  AssetBundleLoader::IsUsing = false;
  Loader::LoadGameObjectAsync("solo", nullptr, [&](Engine::SceneObject*) { ++calls; });
  AssetBundleLoader::IsUsing = true;
  Loader::PathOfPrefab = "Nowhere/";  // no bundle of that name either
  // Second way: no bundle can be opened for the path. Neither way gives even a null callback,
  // whereas a template missing from an opened bundle does, so a caller must not wait for an answer
  // here.
  Loader::AssetBundlePrefix = "zz/";
  Loader::LoadGameObjectAsync("solo", nullptr, [&](Engine::SceneObject*) { ++calls; });
  World::Current().Run(5);
  EXPECT_EQ(calls, 0);
}

TEST_F(TypedLoadsTest, TexturesFromBytesAreRgbaWhateverThePicture) {
  std::string png = Png(3, 2, Engine::Color(0, 0, 1, 1));
  // The span only views the bytes in png, so the string must outlive the call.
  auto texture = Loader::LoadTexture2D(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->format(), Engine::TextureFormat::RGBA32);
  EXPECT_FALSE(texture->mipChain());
  EXPECT_EQ(texture->GetPixel(1, 1).b, 1);

  const std::string junk = "not a picture";
  // The caller gets a 4 by 4 texture here and not null, so a failed decode cannot be detected by
  // testing the pointer.
  auto blank = Loader::LoadTexture2D(std::span(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()));
  ASSERT_TRUE(blank);  // returned whether or not the bytes decode
  EXPECT_EQ(blank->width(), 4);
  EXPECT_EQ(blank->height(), 4);
  EXPECT_NE(blank, texture);
}

TEST_F(TypedLoadsTest, VideosDeliveredByAnUpdateOverrideTheShippedOnes) {
  WriteRaw(data() + "/video/intro.mp4", "updated");
  WriteRaw(shipped() + "/video/intro.mp4", "shipped");
  WriteRaw(shipped() + "/video/outro.mp4", "shipped");
  // Both folders hold intro, and the data folder wins. For a video missing there the shipped path
  // is returned without looking, so a result does not prove that the file exists.
  EXPECT_EQ(Loader::LoadVideoURL("intro", ".mp4"), data() + "/video/intro.mp4");
  EXPECT_EQ(Loader::LoadVideoURL("outro", ".mp4"), shipped() + "/video/outro.mp4");
  EXPECT_EQ(Loader::LoadVideoURL("credits", ".mp4"), shipped() + "/video/credits.mp4");  // unchecked
  EXPECT_FALSE(fs::exists(shipped() + "/video/credits.mp4"));
}

}  // namespace
