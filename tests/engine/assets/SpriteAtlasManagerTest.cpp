/*
 * Checks how a sprite that names only an atlas tag gets its texture, rect and pivot. Loading such
 * a sprite looks for a live atlas with that tag and otherwise asks the registered handler, which
 * answers through a callback, at once or later. The fixture writes two bundles to a temporary
 * directory and opens only the one with the sprites, so each test decides when and whether the
 * atlas appears.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/core/Log.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {
// Bundle "ui" holds a late-bound sprite "btn" of atlas "ui_main"; bundle "atlases" holds that
// atlas. Only "ui" is open at first.
class AtlasRequests : public testing::Test {
 protected:
  void SetUp() override {
    BundleWriter ui("ui");
    ui.Add("btn.sprite", AssetKind::Sprite, std::string_view(R"({"atlas": "ui_main"})"));
    // The name inside the asset, not the file name, picks the atlas entry, so this second asset
    // binds to "btn" as well.
    ui.Add("btn2.sprite", AssetKind::Sprite, std::string_view(R"({"name": "btn", "atlas": "ui_main"})"));
    ui.WriteToFile(dir / "ui.bundle");
    BundleWriter atlases("atlases");
    atlases.Add("page.png", AssetKind::Texture2D, AssetFixtures::Png(32, 32));
    atlases.Add("ui_main.spriteatlas", AssetKind::SpriteAtlas, std::string_view(R"({
        "tag": "ui_main", "texture": "page.png",
        "sprites": [{"name": "btn", "rect": [4, 4, 16, 8], "pivot": [0, 0]}]})"));
    atlases.WriteToFile(dir / "atlases.bundle");
    uiBundle = AssetBundle::LoadFromFile(dir / "ui.bundle");
    ASSERT_TRUE(uiBundle);
  }
  std::shared_ptr<SpriteAtlas> LoadAtlas() {
    auto bundle = AssetBundle::Find("atlases");
    // An already open bundle is reused, so a handler may call this more than once.
    if (!bundle) bundle = AssetBundle::LoadFromFile(dir / "atlases.bundle");
    return bundle->LoadAsset<SpriteAtlas>("ui_main.spriteatlas");
  }
  Testing::TempDir dir;
  Ref<AssetBundle> uiBundle;
};
}  // namespace

TEST_F(AtlasRequests, AHandlerAnsweringAtOnceBindsTheSprite) {
  std::vector<std::string> asked;
  SpriteAtlasManager::AddAtlasRequestHandler([&](const std::string& tag, SpriteAtlasManager::AtlasCallback done) {
    asked.push_back(tag);
    // Answering inside the request means the sprite is bound by the time LoadAsset returns.
    done(LoadAtlas());
  });
  auto sprite = uiBundle->LoadAsset<Sprite>("btn.sprite");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(asked, std::vector<std::string>{"ui_main"});
  ASSERT_TRUE(sprite->texture());
  EXPECT_EQ(sprite->texture()->width(), 32);
  // The rect and pivot come from the atlas entry; the sprite asset itself holds neither.
  EXPECT_EQ(sprite->rect(), Rect(4, 4, 16, 8));
  EXPECT_EQ(sprite->pivot(), Vector2(0, 0));

  // While the atlas is alive, further sprites bind without asking.
  auto second = uiBundle->LoadAsset<Sprite>("btn2.sprite");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(second->texture(), sprite->texture());
}

TEST_F(AtlasRequests, AHandlerMayAnswerOnALaterFrame) {
  SpriteAtlasManager::AtlasCallback pending;
  SpriteAtlasManager::AddAtlasRequestHandler(
      [&](const std::string&, SpriteAtlasManager::AtlasCallback done) { pending = std::move(done); });
  auto sprite = uiBundle->LoadAsset<Sprite>("btn.sprite");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), nullptr);
  ASSERT_TRUE(pending);
  // The late answer fills in the sprite object handed out earlier, so its holder need not load it
  // again.
  pending(LoadAtlas());
  ASSERT_TRUE(sprite->texture());
  EXPECT_EQ(sprite->rect(), Rect(4, 4, 16, 8));
}

TEST_F(AtlasRequests, NoAtlasLeavesTheSpriteWithoutPictureAndAsksAgainNextTime) {
  int asked = 0;
  int id = SpriteAtlasManager::AddAtlasRequestHandler([&](const std::string&, SpriteAtlasManager::AtlasCallback done) {
    ++asked;
    done(nullptr);
  });
  auto sprite = uiBundle->LoadAsset<Sprite>("btn.sprite");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), nullptr);
  // This is another asset with the same tag. The second request shows that a null answer is not
  // remembered for the tag.
  uiBundle->LoadAsset<Sprite>("btn2.sprite");
  EXPECT_EQ(asked, 2);
  SpriteAtlasManager::RemoveAtlasRequestHandler(id);
  // A count of 0 also requires that no other handler was registered when the test began.
  EXPECT_EQ(SpriteAtlasManager::HandlerCount(), 0u);
}

TEST_F(AtlasRequests, AnAtlasAlreadyLoadedBindsWithoutAHandler) {
  auto atlas = LoadAtlas();
  ASSERT_TRUE(atlas);
  EXPECT_EQ(SpriteAtlasManager::Find("ui_main"), atlas);
  auto sprite = uiBundle->LoadAsset<Sprite>("btn.sprite");
  EXPECT_EQ(sprite->texture(), atlas->GetSprite("btn")->texture());
  // The test's own reference goes first, so it cannot be what keeps the atlas findable after the
  // unload.
  atlas.reset();
  AssetBundle::Find("atlases")->Unload(true);
  EXPECT_EQ(SpriteAtlasManager::Find("ui_main"), nullptr);
}
