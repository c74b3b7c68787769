/*
 * Creates an instance of a template when the component wakes and can destroy it along with the
 * component. Awake works out the bundle and template names, opens the bundle, builds the instance
 * while it is open, closes it and hands the instance to the current world. target remembers the
 * instance for OnDestroy and stays unset when nothing could be built.
 */
#include "shell/core/Autoloader.h"

#include <algorithm>
#include <memory>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetName.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/scene/World.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"

namespace Vestan::Core {

using Engine::Log;

namespace {
// For "App/Prefabs/ui/main.v2.prefab" the last dot ends the name and the other becomes "_", giving
// "app/prefabs/ui/main_v2".
std::string BundleNameOf(const std::string& assetName) {
  size_t dot = assetName.rfind('.');
  if (dot == std::string::npos)
    throw LoaderError("Autoloader: cannot derive a bundle from \"" + assetName +
                      "\": it has no extension and no assetBundleName is set");
  std::string name = assetName.substr(0, dot);
  std::replace(name.begin(), name.end(), '.', '_');
  return Engine::AssetName::Lower(name);
}

Engine::Ref<Engine::AssetBundle> OpenBundle(const std::string& bundleName) {
  AssetBundleLoader& store = AssetBundleLoader::Instance();
  if (AssetBundleLoader::IsUsing) return store.Load(bundleName);
  // A plain bundle file, the data folder's first (SearchFile refuses names that climb out).
  std::optional<std::string> file = store.SearchFile(bundleName);
  return file ? Engine::AssetBundle::LoadFromFile(*file) : nullptr;
}
}  // namespace

void Autoloader::Awake() {
  if (assetName.empty()) return;
  std::string bundleName = assetBundleName.empty() ? BundleNameOf(assetName) : assetBundleName;
  std::string templateName = "Assets/" + assetName;
  // A name without a dot gets this far only when assetBundleName is set, because BundleNameOf
  // throws otherwise.
  if (templateName.find('.') == std::string::npos) templateName += ".prefab";

  std::unique_ptr<Engine::SceneObject> instance;
  if (Engine::Ref<Engine::AssetBundle> bundle = OpenBundle(bundleName)) {
    std::shared_ptr<Engine::ObjectTemplate> prefab = bundle->LoadAsset<Engine::ObjectTemplate>(templateName);
    try {
      // Read while the bundle is open: its asset references resolve through it.
      if (prefab)
        instance = Engine::Document::ReadTemplate(
            prefab->document(), templateName, [&bundle](const std::string& name, std::type_index wanted) {
              return std::shared_ptr<Engine::Object>(bundle ? bundle->ResolveAsset(name, wanted) : nullptr);
            });
    } catch (const Engine::DocumentError& e) {
      Log::Error(e.what());
    }
    // Placed after the catch so that the bundle is closed after a DocumentError as well as after
    // success.
    if (bundle) bundle->Unload(false);
  }
  // Covers a missing bundle, a missing template and a failed read alike; only the last has already
  // logged its reason.
  if (!instance) {
    Log::WarningFormat("Autoload fail: {0} ({1})", assetName, bundleName);
    return;
  }
  // Ownership passes to the world here; target only refers to the instance.
  target = Engine::World::Current().Adopt(std::move(instance), parent.Get());
}

void Autoloader::OnDestroy() {
  if (autoDestroy && target) {
    Engine::Destroy(target.Get());
    target = nullptr;
  }
}

}  // namespace Vestan::Core
