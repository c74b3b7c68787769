#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/Asset.h"

namespace Vestan::Core {

// Assets cross into the script as weak engine handles. When the script hands one back (a clip
// to play, a template to instantiate) the owning handle is found here, so the asset cannot be
// freed under whoever keeps it. Only assets given through Give are found.
class ScriptAssets {
 public:
  template <class T>
  static T* Give(const std::shared_ptr<T>& asset) {
    if (asset) Remember(asset);
    return asset.get();
  }
  // The owning handle of an asset given earlier; none for none, a freed asset or one never given.
  template <class T>
  static std::shared_ptr<T> Take(const T* asset) {
    return std::dynamic_pointer_cast<T>(Find(asset));
  }

 private:
  static void Remember(const std::shared_ptr<Engine::Asset>& asset);
  static std::shared_ptr<Engine::Asset> Find(const Engine::Asset* asset);
};

}  // namespace Vestan::Core
