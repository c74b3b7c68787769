/*
 * Checks how long bundles and their assets live: what unloading destroys or keeps, when unused
 * assets are freed, and when asynchronous loads finish. The fixture writes one bundle with a
 * picture, a sprite that refers to it and a text, and opens it before each test. Shared pointers
 * keep an asset in use, weak pointers watch it without holding it, and Ref handles turn false once
 * their object is destroyed. The loaded asset count and the frame counter are shared by the whole
 * program, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {
class BundleLifetime : public testing::Test {
 protected:
  // The sprite names the picture, so loading "coin.sprite" loads two assets; the counts in the
  // tests rely on this.
  void SetUp() override {
    BundleWriter writer("ui");
    writer.Add("coin.png", AssetKind::Texture2D, AssetFixtures::Png(8, 8));
    writer.Add("coin.sprite", AssetKind::Sprite, std::string_view(R"({"texture": "coin.png"})"));
    writer.Add("hello.txt", AssetKind::Text, std::string_view("hello"));
    path = dir / "ui.bundle";
    writer.WriteToFile(path);
    bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
  }
  // Declared first and so destroyed last, which keeps the folder in place while the bundle handle
  // goes away.
  Testing::TempDir dir;
  std::filesystem::path path;
  Ref<AssetBundle> bundle;
};
}  // namespace

TEST_F(BundleLifetime, UnloadKeepingObjectsLeavesThemUsable) {
  auto sprite = bundle->LoadAsset<Sprite>("coin.sprite");
  ASSERT_TRUE(sprite);
  // A second handle shows that unloading clears all copies of a Ref, not just the one it was
  // called through.
  Ref<AssetBundle> other = bundle;
  bundle->Unload(false);
  EXPECT_FALSE(bundle);
  EXPECT_FALSE(other);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_FALSE(sprite->IsDestroyed());
  ASSERT_TRUE(sprite->texture());
  EXPECT_EQ(sprite->texture()->width(), 8);

  // Opened again, the bundle loads fresh objects: the kept ones belong to no bundle now.
  auto again = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(again);
  auto reloaded = again->LoadAsset<Sprite>("coin.sprite");
  // Since the kept sprite is still alive here, its address cannot be reused, and comparing
  // pointers is enough to tell old from new.
  EXPECT_NE(reloaded, sprite);
}

TEST_F(BundleLifetime, UnloadDestroyingObjectsMakesThemUnusable) {
  auto sprite = bundle->LoadAsset<Sprite>("coin.sprite");
  auto texture = bundle->LoadAsset<Texture2D>("coin.png");
  auto text = bundle->LoadAsset<TextAsset>("hello.txt");
  // The shared pointers keep the memory alive through the unload, so the destroyed state can be
  // examined, while this handle has to turn false.
  Ref<Texture2D> handle(texture.get());
  size_t before = Resources::LoadedAssetCount();
  bundle->Unload(true);
  EXPECT_FALSE(bundle);
  EXPECT_TRUE(sprite->IsDestroyed());
  EXPECT_TRUE(texture->IsDestroyed());
  EXPECT_TRUE(text->IsDestroyed());
  EXPECT_FALSE(handle);
  // Destroyed objects can still be called; they answer with null or empty data instead of their
  // old content.
  EXPECT_EQ(sprite->texture(), nullptr);
  EXPECT_TRUE(texture->GetRawTextureData().empty());
  EXPECT_TRUE(text->text().empty());
  // Three and not four: the picture loaded by name is the same object that the sprite had already
  // brought in.
  EXPECT_EQ(Resources::LoadedAssetCount(), before - 3);
}

TEST_F(BundleLifetime, TheSameAssetIsTheSameObjectWhileAliveAndANewOneAfterItIsFreed) {
  auto first = bundle->LoadAsset<TextAsset>("hello.txt");
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("HELLO.TXT"), first);
  int32_t id = first->GetInstanceID();
  first.reset();
  // Dropping the last pointer does not free the asset by itself; this call does, and it returns
  // how many were freed.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1u);
  auto second = bundle->LoadAsset<TextAsset>("hello.txt");
  ASSERT_TRUE(second);
  // Ids are compared because the new object may be given the memory address of the old one.
  EXPECT_NE(second->GetInstanceID(), id);
}

TEST_F(BundleLifetime, UnloadUnusedFreesWhatNobodyHoldsIncludingWhatFreedAssetsHeld) {
  auto sprite = bundle->LoadAsset<Sprite>("coin.sprite");
  std::weak_ptr<Texture2D> texture = sprite->texture();
  std::weak_ptr<TextAsset> text = bundle->LoadAsset<TextAsset>("hello.txt");
  // The sprite, the picture it pulled in and the text.
  EXPECT_EQ(Resources::LoadedAssetCount(), 3u);

  // The text is unused; the texture is held by the sprite, which is held here.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1u);
  EXPECT_TRUE(text.expired());
  EXPECT_FALSE(texture.expired());

  sprite.reset();
  // Freeing the sprite releases the last hold on its picture, and the same call must then free
  // that too, so it counts 2.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 2u);
  EXPECT_TRUE(texture.expired());
  EXPECT_EQ(Resources::LoadedAssetCount(), 0u);
}

TEST_F(BundleLifetime, UnloadUnusedSparesAssetsMarkedDontUnload) {
  // The returned pointer is gone at the end of this line, so the flag alone protects the text. It
  // is combined with a second flag to show that it is tested as a bit.
  bundle->LoadAsset<TextAsset>("hello.txt")->hideFlags = HideFlags::DontSave | HideFlags::DontUnloadUnusedAsset;
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 0u);
  auto text = bundle->LoadAsset<TextAsset>("hello.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello");
}

TEST_F(BundleLifetime, UnloadUnusedFreesAssetsKeptAfterTheirBundleWasUnloaded) {
  std::weak_ptr<TextAsset> text = bundle->LoadAsset<TextAsset>("hello.txt");
  bundle->Unload(false);
  EXPECT_FALSE(text.expired());
  // Assets kept from an unloaded bundle are still tracked, or they could not be freed here.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1u);
  EXPECT_TRUE(text.expired());
}

TEST_F(BundleLifetime, AsyncLoadCompletesOnALaterFrame) {
  // The frame is set before the request is made, since completion is judged against the frame of
  // the request.
  Time::state().frameCount = 7;
  auto request = bundle->LoadAssetAsync("coin.sprite", AssetKind::Sprite);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetProgress(), 0.0f);
  EXPECT_EQ(request->asset(), nullptr);
  EXPECT_EQ(Resources::LoadedAssetCount(), 0u) << "nothing is read before the frame moves on";

  Time::state().frameCount = 8;
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->GetProgress(), 1.0f);
  auto sprite = request->GetAsset<Sprite>();
  ASSERT_TRUE(sprite);
  // The asynchronous path shares the loaded object with the direct one instead of making a second
  // copy.
  EXPECT_EQ(sprite, bundle->LoadAsset<Sprite>("coin.sprite"));
  // Asking for another type than the one loaded gives null.
  EXPECT_EQ(request->GetAsset<Texture2D>(), nullptr);
}

TEST_F(BundleLifetime, AsyncLoadOfAMissingNameOrAnUnloadedBundleCompletesWithNone) {
  auto missing = bundle->LoadAssetAsync("nothing.txt", AssetKind::Text);
  auto orphan = bundle->LoadAssetAsync("hello.txt", AssetKind::Text);
  // Both requests are made while the bundle is open; unloading before the next frame leaves them
  // without a source. They must still complete, so that code waiting on IsDone does not hang.
  bundle->Unload(false);
  Time::state().frameCount += 1;
  ScopedLogCapture log;
  EXPECT_TRUE(missing->IsDone());
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_TRUE(orphan->IsDone());
  EXPECT_EQ(orphan->asset(), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Cannot load asset 'hello.txt': its bundle was unloaded")) << log->All();
}

TEST_F(BundleLifetime, BundlesHaveDistinctInstanceIdsAndUnloadAllClosesEveryOne) {
  BundleWriter writer("other");
  auto otherPath = dir / "other.bundle";
  writer.WriteToFile(otherPath);
  auto other = AssetBundle::LoadFromFile(otherPath);
  ASSERT_TRUE(other);
  EXPECT_NE(other->GetInstanceID(), bundle->GetInstanceID());
  EXPECT_NE(other->GetInstanceID(), 0);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
  auto text = bundle->LoadAsset<TextAsset>("hello.txt");
  // With true, the assets loaded from the bundles are destroyed too, although the text is still
  // held here.
  AssetBundle::UnloadAllAssetBundles(true);
  EXPECT_FALSE(bundle);
  EXPECT_FALSE(other);
  EXPECT_TRUE(text->IsDestroyed());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}
