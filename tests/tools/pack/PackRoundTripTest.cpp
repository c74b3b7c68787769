#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"
#include "tests/tools/pack/ContentFixture.h"
#include "tools/pack/Sha256.h"

namespace fs = std::filesystem;
using Engine::AssetBundle;
using Engine::AssetKind;
using nlohmann::json;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Expected {
  std::string source;  // below the content folder
  std::string bundle;
  AssetKind kind;
};

// Where each source must land, worked out from the bundle rules, not from the packer.
const std::vector<Expected> kExpected = {
    {"Assets/App/Configs/lang/en.json", "app/configs", AssetKind::Text},
    {"Assets/App/Configs/lang/de.json", "app/configs", AssetKind::Text},
    {"Assets/App/Configs/notes.txt", "app/configs", AssetKind::Text},
    {"Assets/App/Configs/script/Game.dll.bytes", "app/configs", AssetKind::Text},
    {"Assets/App/Configs/main.lua", "app/configs", AssetKind::Text},
    {"Assets/App/Arts/Background.png", "app/arts", AssetKind::Texture2D},
    {"Assets/App/Arts/Frame.sprite", "app/arts", AssetKind::Sprite},
    {"Assets/App/Arts/Icons/Coin.png", "app/arts/icons", AssetKind::Texture2D},
    {"Assets/App/Arts/Icons/Gem.png", "app/arts/icons", AssetKind::Texture2D},
    {"Assets/App/Atlas/ui_main.spriteatlas", "app/atlas", AssetKind::SpriteAtlas},
    {"Assets/App/Publics/Materials/Glow.mat", "app/publics", AssetKind::Material},
    {"Assets/App/Publics/Shaders/GaussianBlur.shader", "app/publics", AssetKind::Shader},
    {"Assets/App/Publics/Textures/RenderTextrue.renderTexture", "app/publics", AssetKind::RenderTexture},
    {"Assets/App/Prefabs/ui/main.prefab", "app/prefabs", AssetKind::ObjectTemplate},
    {"Assets/App/Audios/click.wav", "app/audios", AssetKind::AudioClip},
    {"Assets/App/Fonts/Plain.ttf", "app/fonts", AssetKind::Font},
    {"Assets/App/Activity/Summer/banner.txt", "app/activity/summer", AssetKind::Text},
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Documents are stored with every reference as the target's lower-case asset name.
json ExpectedDocument(const std::string& source, const std::string& text) {
  json doc = json::parse(text);
  if (source.ends_with("ui_main.spriteatlas")) {
    doc["texture"] = "assets/app/arts/background.png";
    doc["sprites"][1]["texture"] = "assets/app/arts/icons/gem.png";
  } else if (source.ends_with("Glow.mat")) {
    doc["textures"]["_MainTex"] = "assets/app/arts/icons/coin.png";
  } else if (source.ends_with("main.prefab")) {
    auto& fields = doc["objects"][0]["components"][0]["fields"];
    fields["sprite"]["asset"] = "assets/app/arts/icons/coin.png";
    fields["material"]["asset"] = "assets/app/publics/materials/glow.mat";
  } else if (source.ends_with("Frame.sprite")) {
    doc["texture"] = "assets/app/arts/background.png";
  }
  return doc;
}

struct OpenedPack {
  std::vector<uint8_t> key;
  json items;
};

OpenedPack ReadDescription(const fs::path& pack) {
  Vestan::Core::DescriptionFileCodec codec(Testing::ContentFixture::MasterKey);
  auto des = codec.Decode(Bytes(ReadAll(pack.string() + ".des")), pack.string());
  EXPECT_EQ(des.text.front(), '{');
  return {des.key, json::parse(des.text)["items"]};
}

class PackRoundTrip : public testing::Test {
 protected:
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }
  Testing::ContentFixture content;
};

TEST_F(PackRoundTrip, EveryAssetOfEveryPackReadsBackEqualToItsSource) {
  auto summary = content.Pack();
  const fs::path remote = content.output() / "remote";
  auto manifest = App::UpdateData::Parse(ReadAll(remote / "update.txt"), "remote update.txt");
  ASSERT_TRUE(manifest.list);
  ASSERT_EQ(manifest.list->size(), 2u);

  std::map<std::string, std::set<std::string>> seen;  // bundle -> asset names met in packs
  for (const auto& entry : *manifest.list) {
    SCOPED_TRACE(*entry.file);
    fs::path packPath = remote / *entry.file;
    EXPECT_EQ(entry.size, static_cast<int32_t>(fs::file_size(packPath)));
    EXPECT_EQ(entry.sha256, Vestan::Pack::Sha256::OfFile(packPath));
    // The description file is pinned like its pack.
    fs::path desPath = packPath.string() + ".des";
    EXPECT_EQ(entry.desSize, static_cast<int32_t>(fs::file_size(desPath)));
    EXPECT_EQ(entry.desSha256, Vestan::Pack::Sha256::OfFile(desPath));
    auto pack = ReadDescription(packPath);
    EXPECT_EQ(pack.key.size(), 16u);
    ASSERT_GE(pack.items.size(), 2u);
    EXPECT_EQ(pack.items[0]["key"], "Android");
    for (const auto& item : pack.items) {
      std::string key = item["key"];
      auto bundle = AssetBundle::LoadFromFile(packPath, item["off"].get<int64_t>() + pack.key.size());
      ASSERT_TRUE(bundle) << key;
      EXPECT_EQ(bundle->GetName(), key);
      for (const auto& name : bundle->GetAllAssetNames()) seen[key].insert(name);
      for (const auto& e : kExpected) {
        if (e.bundle != key) continue;
        SCOPED_TRACE(e.source);
        std::string name = Lower(e.source);
        ASSERT_EQ(bundle->GetAssetKind(name), e.kind);
        const std::string& source = content.sources().at(e.source);
        auto bytes = bundle->LoadAssetBytes(name);
        ASSERT_TRUE(bytes);
        std::string stored(bytes->begin(), bytes->end());
        if (e.kind == AssetKind::Font) {
          // Subset to the content's characters: a smaller font the engine takes.
          std::string error;
          EXPECT_TRUE(Engine::Font::IsValidFont(*bytes, error)) << error;
          EXPECT_LT(stored.size(), source.size());
        } else if (e.kind == AssetKind::Text || e.kind == AssetKind::Texture2D || e.kind == AssetKind::AudioClip) {
          EXPECT_EQ(stored, source);
        } else {
          EXPECT_EQ(json::parse(stored), ExpectedDocument(e.source, source));
        }
      }
      bundle->Unload(true);
    }
  }

  // Each bundle sits in the packs the configuration names; the web-only bundle in none.
  std::set<std::string> packed;
  for (const auto& [bundle, names] : seen) packed.insert(bundle);
  EXPECT_EQ(packed, (std::set<std::string>{"Android", "app/configs", "app/arts", "app/arts/icons", "app/atlas",
                                           "app/publics", "app/prefabs", "app/audios", "app/fonts"}));
  // Nothing stray: every asset met is a source or the manifest; each picture is stored once.
  size_t count = 0;
  for (const auto& [bundle, names] : seen) count += bundle == "Android" ? 0 : names.size();
  EXPECT_EQ(count, kExpected.size() - 1);  // less the web bundle's
  EXPECT_EQ(seen["Android"], (std::set<std::string>{"assetbundlemanifest"}));
  EXPECT_EQ(summary.packs.size(), 2u);
  EXPECT_EQ(summary.webFiles, 1u);
}

TEST_F(PackRoundTrip, ManifestListsEveryBundleWithTheDependenciesItsReferencesMake) {
  content.Pack();
  fs::path packPath = content.output() / "remote" / "base.pack";
  auto pack = ReadDescription(packPath);
  ASSERT_EQ(pack.items[0]["key"], "Android");
  auto bundle = AssetBundle::LoadFromFile(packPath, pack.items[0]["off"].get<int64_t>() + pack.key.size());
  ASSERT_TRUE(bundle);
  auto manifest = bundle->LoadAsset<Engine::BundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllAssetBundles(),
            (std::vector<std::string>{"app/configs", "app/arts", "app/arts/icons", "app/atlas", "app/publics",
                                      "app/prefabs", "app/audios", "app/fonts", "app/activity/summer"}));
  using Deps = std::vector<std::string>;
  EXPECT_EQ(manifest->GetDirectDependencies("app/atlas"), (Deps{"app/arts", "app/arts/icons"}));
  EXPECT_EQ(manifest->GetDirectDependencies("app/publics"), (Deps{"app/arts/icons"}));
  EXPECT_EQ(manifest->GetDirectDependencies("app/prefabs"), (Deps{"app/arts/icons", "app/publics"}));
  EXPECT_EQ(manifest->GetDirectDependencies("app/arts"), Deps{});  // Frame.sprite refers inside its bundle
  EXPECT_EQ(manifest->GetDirectDependencies("app/configs"), Deps{});
}

TEST_F(PackRoundTrip, ShippedFolderHoldsTheShippedPacksAndItsManifest) {
  content.Pack();
  const fs::path shipped = content.output() / "shipped";
  auto manifest = App::UpdateData::Parse(ReadAll(shipped / "update.txt"), "shipped update.txt");
  EXPECT_EQ(manifest.version, "1.0.0");
  EXPECT_EQ(manifest.downloadRoot, "https://cdn.example/android/");
  EXPECT_EQ(manifest.updateURL, "https://update.example/[platform]/[ver]/[tag]");
  EXPECT_EQ(manifest.tag, "beta");
  ASSERT_EQ(manifest.list->size(), 1u);
  const auto& entry = (*manifest.list)[0];
  EXPECT_EQ(entry.file, "base.pack");
  EXPECT_EQ(entry.ver, "1.0.0");
  EXPECT_EQ(entry.size, static_cast<int32_t>(fs::file_size(shipped / "base.pack")));
  EXPECT_EQ(ReadAll(shipped / "base.pack"), ReadAll(content.output() / "remote" / "base.pack"));
  EXPECT_EQ(ReadAll(shipped / "base.pack.des"), ReadAll(content.output() / "remote" / "base.pack.des"));
  EXPECT_FALSE(fs::exists(shipped / "updates"));
  EXPECT_EQ(ReadAll(shipped / "scenes" / "Boot.json"), content.sources().at("Shipped/scenes/Boot.json"));

  auto remote = App::UpdateData::Parse(ReadAll(content.output() / "remote" / "update.txt"));
  EXPECT_EQ(remote.version, "1.0.2");
  EXPECT_EQ((*remote.list)[1].file, "updates/1.0.2/ui.pack");
  EXPECT_EQ((*remote.list)[1].ver, "1.0.2");
}

TEST_F(PackRoundTrip, WebFileOpensBehindItsNameLengthPrefix) {
  content.Pack();
  const std::string name = "app/activity/summer";
  fs::path file = content.output() / "web" / "app" / "activity" / "summer.bundle";
  ASSERT_TRUE(fs::exists(file));
  auto bundle = AssetBundle::LoadFromFile(file, name.size() + 1);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetName(), name);
  auto text = bundle->LoadAsset<Engine::TextAsset>("assets/app/activity/summer/banner.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "summer sale");
}

// The engine decodes what the packer wrote, references across bundles included.
TEST_F(PackRoundTrip, EngineLoadsThePackedAssets) {
  content.config["bundles"][2] = {{"path", "App/Arts/Icons"}, {"wrap", "Repeat"}};
  content.Pack();
  std::map<std::string, Engine::Ref<AssetBundle>> open;
  for (const char* file : {"base.pack", "updates/1.0.2/ui.pack"}) {
    fs::path packPath = content.output() / "remote" / file;
    auto pack = ReadDescription(packPath);
    for (const auto& item : pack.items) {
      std::string key = item["key"];
      if (key == "Android" || open.count(key)) continue;
      open[key] = AssetBundle::LoadFromFile(packPath, item["off"].get<int64_t>() + pack.key.size());
      ASSERT_TRUE(open[key]) << key;
    }
  }
  auto text = open["app/configs"]->LoadAsset<Engine::TextAsset>("assets/app/configs/script/game.dll.bytes");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), content.sources().at("Assets/App/Configs/script/Game.dll.bytes"));

  auto background = open["app/arts"]->LoadAsset<Engine::Texture2D>("assets/app/arts/background.png");
  ASSERT_TRUE(background);
  EXPECT_EQ(background->width(), 4);
  EXPECT_EQ(background->height(), 3);
  // Pictures clamp unless their bundle says they repeat.
  EXPECT_EQ(background->wrapMode, Engine::TextureWrapMode::Clamp);

  // A picture also loads as a sprite over the whole picture, of the same texture.
  auto coin = open["app/arts/icons"]->LoadAsset<Engine::Sprite>("assets/app/arts/icons/coin.png");
  ASSERT_TRUE(coin);
  ASSERT_TRUE(coin->texture());
  EXPECT_EQ(coin->texture()->width(), 2);
  EXPECT_EQ(coin->rect().width, 2);
  EXPECT_EQ(coin->texture(), open["app/arts/icons"]->LoadAsset<Engine::Texture2D>("assets/app/arts/icons/coin.png"));
  EXPECT_EQ(coin->texture()->wrapMode, Engine::TextureWrapMode::Repeat);

  auto glow = open["app/publics"]->LoadAsset<Engine::Material>("assets/app/publics/materials/glow.mat");
  ASSERT_TRUE(glow);
  ASSERT_TRUE(glow->mainTexture());
  EXPECT_EQ(glow->mainTexture(), coin->texture());

  auto atlas = open["app/atlas"]->LoadAsset<Engine::SpriteAtlas>("assets/app/atlas/ui_main.spriteatlas");
  ASSERT_TRUE(atlas);
  ASSERT_TRUE(atlas->GetSprite("gem"));
  EXPECT_EQ(atlas->GetSprite("gem")->texture()->width(), 3);

  auto click = open["app/audios"]->LoadAsset<Engine::AudioClip>("assets/app/audios/click.wav");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->samples(), 16);
}

}  // namespace
