#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/Asset.h"

namespace Engine {

// The engine's hold on every asset loaded from a bundle. A loaded asset stays in memory while
// anyone holds it, and after that until UnloadUnusedAssets, as on a device the engine keeps
// what it loaded until asked to sweep.
class Resources {
 public:
  // Frees every tracked asset that nobody else holds, except those with
  // HideFlags::DontUnloadUnusedAsset; repeats until nothing more is freed (a sprite freed
  // releases its texture). Returns the number freed.
  static size_t UnloadUnusedAssets();
  // The number of loaded assets the engine holds.
  static size_t LoadedAssetCount();

  // Used by bundles.
  static void Track(const std::shared_ptr<Asset>& asset);
  static void Forget(const std::shared_ptr<Asset>& asset);
};

}  // namespace Engine
