#include "shell/core/Autoloader.h"

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/ShellRegistration.h"
#include "tests/support/store/PackedStore.h"

namespace {

using Engine::LogLevel;
using Engine::SceneObject;
using Engine::World;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Autoloader;

class AutoloaderTest : public Testing::PackedStoreTest {
 protected:
  void SetUp() override {
    PackedStoreTest::SetUp();
    Vestan::RegisterComponentTypes();
    Write("App/Prefabs/ui/main.prefab", Template("Main"));
    Write("App/Configs/notes.txt", "notes");
    Mount({"App/Prefabs", "App/Configs"});
  }
  static std::string Template(const std::string& name) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "transform": {"localPosition": [0, 5, 0]}, "children": [{"name": "Inner"}]}]})";
  }
  // A scene object "Host" carrying an Autoloader with these fields, placed as a scene places it.
  static SceneObject* Place(const std::string& fields) {
    std::string scene =
        R"({"objects": [{"name": "Host", "components": [{"type": "Autoloader", "fields": )" + fields + "}]}]}";
    return World::Current().Adopt(Engine::Document::ReadTemplate(nlohmann::json::parse(scene), "scene"));
  }
  // A whole-file bundle holding one template, as a plain bundle file.
  void WriteBundleFile(const std::string& path, const std::string& bundleName, const std::string& objectName) {
    Engine::BundleWriter writer(bundleName);
    writer.Add("Assets/App/Prefabs/ui/main.prefab", Engine::AssetKind::ObjectTemplate, Template(objectName));
    WriteRaw(path, writer.ToBytes());
  }
};

TEST_F(AutoloaderTest, WithTheStoreTheBundleIsDerivedFromTheAssetName) {
  SceneObject* host = Place(R"({"assetName": "App/Prefabs/ui/main.prefab"})");
  auto* loader = host->GetComponent<Autoloader>();
  ASSERT_TRUE(loader->GetTarget()) << log_->All();
  EXPECT_EQ(loader->GetTarget()->GetName(), "Main");  // the name a fresh instance gets
  // Without a "parent" field the instance goes to the top level of the world, not under the host.
  EXPECT_EQ(loader->GetTarget()->GetTransform()->GetParent(), nullptr);
  EXPECT_TRUE(loader->GetTarget()->IsActiveInHierarchy());
  EXPECT_TRUE(SceneObject::Find("Main/Inner"));
  // app/prefabs/ui/main resolved to app/prefabs, which is closed again: its entry holds nothing.
  EXPECT_TRUE(log_->Contains(LogLevel::Info, "[AssetBundleLoader] app/prefabs -> ")) << log_->All();
  auto& store = AssetBundleLoader::Instance();
  // Asserted first because the subscript below would add an empty entry for a missing key and so
  // hide its absence.
  ASSERT_TRUE(store.abMap.contains("app/prefabs"));
  EXPECT_FALSE(store.abMap["app/prefabs"]);
  EXPECT_FALSE(Engine::AssetBundle::Find("app/prefabs"));
  EXPECT_TRUE(store.Load("app/prefabs"));  // a direct request opens it again
}

TEST_F(AutoloaderTest, AnExplicitBundleAndANameWithoutExtension) {
  // The asset name has no extension here, which works because the bundle is named outright.
  std::string scene = R"({"objects": [{"name": "Anchor", "id": "anchor", "transform": {"localPosition": [100, 0, 0]},
      "children": [{"name": "Host", "components": [{"type": "Autoloader", "fields": {
        "assetName": "App/Prefabs/ui/main", "assetBundleName": "app/prefabs", "parent": {"ref": "anchor"}}}]}]}]})";
  SceneObject* anchor = World::Current().Adopt(Engine::Document::ReadTemplate(nlohmann::json::parse(scene), "scene"));
  SceneObject* target = anchor->GetTransform()->Find("Host")->GetSceneObject()->GetComponent<Autoloader>()->GetTarget();
  ASSERT_TRUE(target) << log_->All();
  EXPECT_EQ(target->GetTransform()->GetParent(), anchor->GetTransform());
  EXPECT_EQ(target->GetTransform()->GetLocalPosition().y, 5);  // local placement kept
  // The anchor sits at x = 100 and the template at local (0, 5, 0), so the world x is 100 + 0
  // while the local y stays 5.
  EXPECT_EQ(target->GetTransform()->GetPosition().x, 100);
}

TEST_F(AutoloaderTest, WithoutTheStoreTheDataFolderFileComesFirst) {
  // The switch must be off before Place, since the component loads during that call.
  AssetBundleLoader::IsUsing = false;
  // app/prefabs exists in both folders with different object names, so the name shows which one
  // won. app/shiponly exists in the shipped folder alone and covers the fallback.
  WriteBundleFile(data() + "/app/prefabs", "app/prefabs", "FromData");
  WriteBundleFile(shipped() + "/app/prefabs", "app/prefabs", "FromShipped");
  WriteBundleFile(shipped() + "/app/shiponly", "app/shiponly", "OnlyShipped");
  SceneObject* first = Place(R"({"assetName": "App/Prefabs/ui/main.prefab", "assetBundleName": "app/prefabs"})");
  ASSERT_TRUE(first->GetComponent<Autoloader>()->GetTarget()) << log_->All();
  EXPECT_EQ(first->GetComponent<Autoloader>()->GetTarget()->GetName(), "FromData");
  SceneObject* second = Place(R"({"assetName": "App/Prefabs/ui/main.prefab", "assetBundleName": "app/shiponly"})");
  ASSERT_TRUE(second->GetComponent<Autoloader>()->GetTarget()) << log_->All();
  EXPECT_EQ(second->GetComponent<Autoloader>()->GetTarget()->GetName(), "OnlyShipped");
  // Both instances are still in the world, so closing the bundles does not take them away.
  EXPECT_TRUE(Engine::AssetBundle::GetAllLoadedAssetBundles().empty());  // closed again
}

TEST_F(AutoloaderTest, TheInstanceGoesWithTheComponentOnlyWhenAskedTo) {
  for (bool autoDestroy : {true, false}) {
    SCOPED_TRACE(autoDestroy);
    SceneObject* host = Place(std::string(R"({"assetName": "App/Prefabs/ui/main.prefab", "autoDestroy": )") +
                              (autoDestroy ? "true" : "false") + "}");
    // The Ref turns false once its object is destroyed, which a raw pointer could not show.
    Engine::Ref<SceneObject> target = host->GetComponent<Autoloader>()->GetTarget();
    ASSERT_TRUE(target);
    Engine::Destroy(host);
    // One step passes before the check, so a destruction put off until the frame is processed has
    // happened too.
    World::Current().Step();
    EXPECT_EQ(static_cast<bool>(target), !autoDestroy);
  }
}

TEST_F(AutoloaderTest, FailuresAreLoggedAndMakeNoInstance) {
  struct Case {
    std::string fields;
    std::string log;
  };
  const std::vector<Case> cases = {
      {R"({"assetName": "App/Prefabs/ui/none.prefab"})",
       "Autoload fail: App/Prefabs/ui/none.prefab (app/prefabs/ui/none)"},
      {R"({"assetName": "App/Prefabs/ui/main.prefab", "assetBundleName": "app/nothing"})",
       "Autoload fail: App/Prefabs/ui/main.prefab (app/nothing)"},
      {R"({"assetName": "App/Prefabs/ui/main"})", "it has no extension and no assetBundleName is set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    log_->entries.clear();
    SceneObject* host = Place(c.fields);
    EXPECT_FALSE(host->GetComponent<Autoloader>()->GetTarget());
    EXPECT_TRUE(log_->Contains(c.log)) << log_->All();
  }
  EXPECT_FALSE(SceneObject::Find("Main"));
  // An empty name does nothing at all.
  log_->entries.clear();
  SceneObject* idle = Place(R"({"assetName": ""})");
  EXPECT_FALSE(idle->GetComponent<Autoloader>()->GetTarget());
  EXPECT_EQ(log_->Count(LogLevel::Warning) + log_->Count(LogLevel::Error), 0u) << log_->All();
}

TEST_F(AutoloaderTest, WithoutTheStoreABundleNameCannotClimbOutOfTheFolders) {
  AssetBundleLoader::IsUsing = false;
  // A readable bundle file is written above the data and shipped folders. A bundle name with ".."
  // steps is handled like any failed load: a warning and no instance.
  WriteBundleFile(dir_.path().string() + "/outside", "outside", "Outside");
  SceneObject* host = Place(R"({"assetName": "App/Prefabs/ui/main.prefab", "assetBundleName": "../../outside"})");
  EXPECT_FALSE(host->GetComponent<Autoloader>()->GetTarget());
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "Autoload fail")) << log_->All();
}

}  // namespace
