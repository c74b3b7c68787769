#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/TextAsset.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/manifest/UpdateData.h"
#include "tests/support/store/StoreFixture.h"
#include "tools/pack/Packer.h"

namespace {

namespace fs = std::filesystem;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;

// Content packed by the packer, installed as the update flow leaves it: the shipped pack in the
// shipped folder, the update pack and a web bundle downloaded into the data folder.
class PackedContentTest : public Testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    dir_.Write("content/Assets/App/Configs/notes.txt", "packed notes");
    dir_.Write("content/Assets/App/Configs/script/Game.dll.bytes", "return {}\n");
    dir_.Write("content/Assets/App/Prefabs/ui/main.prefab",
               R"({"objects": [{"name": "Main", "components": [{"type": "Label", "fields": {
                     "text": {"asset": "Assets/App/Configs/notes.txt"}}}]}]})");
    dir_.Write("content/Assets/App/Activity/Summer/banner.txt", "summer sale");
    dir_.Write("content/pack.json", R"({
      "platform": "Android", "version": "1.0.2", "shippedVersion": "1.0.0",
      "downloadRoot": "https://cdn.example/android/",
      "bundles": ["App/Configs", "App/Prefabs", {"path": "App/Activity/Summer", "web": true}],
      "packs": [
        {"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]},
        {"file": "updates/1.0.2/ui.pack", "ver": "1.0.2", "shipped": false, "bundles": ["app/prefabs"]}
      ]})");
    Vestan::Pack::PackOptions options;
    options.contentDir = dir_ / "content";
    options.outputDir = dir_ / "out";
    options.seed = 7;
    options.checkDocuments = false;  // the template is loaded as data only: "Label" is no type
    Vestan::Pack::Packer(options).Run();

    fs::copy(dir_ / "out/shipped", shipped(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(fs::path(data()) / "updates/1.0.2");
    for (const char* file : {"updates/1.0.2/ui.pack", "updates/1.0.2/ui.pack.des"})
      fs::copy_file(dir_ / "out/remote" / file, fs::path(data()) / file);
    fs::create_directories(fs::path(data()) / "WebCache");
    fs::copy_file(dir_ / "out/web/app/activity/summer.bundle", fs::path(data()) / "WebCache/summer.bundle");
  }
};

TEST_F(PackedContentTest, PacksFromThePackerMountAndLoad) {
  auto manifest = App::UpdateData::Parse(dir_.Read("out/remote/update.txt"));
  ASSERT_TRUE(manifest.list);
  std::vector<std::string> files;
  for (const auto& item : *manifest.list) files.push_back(AssetBundleLoader::Instance().SearchFile(*item.file).value());
  ASSERT_EQ(files, (std::vector<std::string>{shipped() + "/base.pack", data() + "/updates/1.0.2/ui.pack"}));

  auto& store = AssetBundleLoader::Instance();
  bool loaded = false;
  store.Startup(files, [&] { loaded = true; });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(store.abNames->ToVector(), (std::vector<std::string>{"app/configs", "app/prefabs", "app/activity/summer"}));

  EXPECT_EQ(Loader::LoadText("notes", ".txt"), "packed notes");
  auto image = Loader::LoadBinary("script/Game.dll", ".bytes");
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->begin(), image->end()), "return {}\n");

  // The template's bundle comes from the update pack and needs the configs bundle.
  store.UnLoadAll(std::nullopt, false);
  auto main = Loader::Load<Engine::ObjectTemplate>("Prefabs/ui/main.prefab");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->document()["objects"][0]["name"], "Main");
  ASSERT_TRUE(store.abMap["app/configs"]);
  EXPECT_EQ(store.abMap["app/prefabs"]->FilePath(), data() + "/updates/1.0.2/ui.pack");
  EXPECT_EQ(store.abMap["app/configs"]->FilePath(), shipped() + "/base.pack");

  auto web = store.LoadFromFile("App/Activity/Summer", "WebCache/summer.bundle");
  ASSERT_TRUE(web);
  EXPECT_EQ(Loader::Load<Engine::TextAsset>("Activity/Summer/banner.txt")->text(), "summer sale");
  EXPECT_EQ(log_->Count(Engine::LogLevel::Error), 0u) << log_->All();
}

}  // namespace
