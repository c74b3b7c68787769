#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/Asset.h"

namespace Vestan::Core {

// Assets cross into the script as owning handles (a script handle keeps its asset alive, see
// Engine::ScriptValue). Bindings that pass raw pointers use these two: Give before handing one
// out, Take to get the owning handle of one the script hands back. Only assets given through
// Give, or owned by shared pointers, are found.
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
