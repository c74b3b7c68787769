#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Vestan::Core {

// Instantiates an object template from an asset bundle when it is created, for content authors
// who place it in scenes and templates. The template is named by its path below "Assets/"
// ("App/Prefabs/ui/main.prefab"; ".prefab" is added when the name has no "."); the bundle is
// assetBundleName, or the path without its extension, other dots as "_", lower-cased. The
// bundle comes from the content store when it is in use, else from a bundle file of that name
// in the data folder or the shipped folder, and is closed again once the template is read.
class Autoloader : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Autoloader";
  template <class V>
  static void Fields(V& v) {
    v("assetName", &Autoloader::assetName);
    v("assetBundleName", &Autoloader::assetBundleName);
    v("parent", &Autoloader::parent);
    v("autoDestroy", &Autoloader::autoDestroy);
  }

  std::string assetName;
  std::string assetBundleName;
  // None leaves the instance at the top level of the scene.
  Engine::Ref<Engine::Transform> parent;
  // Destroy the instance together with this component.
  bool autoDestroy = false;

  // The instance this component made, or none.
  Engine::SceneObject* GetTarget() const { return target.Get(); }

  // Throws LoaderError when assetName has no "." and no bundle is named.
  void Awake() override;
  void OnDestroy() override;

 private:
  // Not a field: a copy of this component must not destroy the original's instance.
  Engine::Ref<Engine::SceneObject> target;
};

}  // namespace Vestan::Core
