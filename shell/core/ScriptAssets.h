#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/Asset.h"

namespace Vestan::Core {

// Who holds an asset, what the hold keeps, and when it lets go:
//
//   holder                          keeps                                 lets go
//   a shared_ptr field or caller    the asset                             when reset or destroyed
//   Engine::Resources (tracked)     each asset loaded from a bundle, and  at UnloadUnusedAssets, once
//                                   each made for the script (Give with   nobody else holds it
//                                   HeldBy::Engine)
//   Loader::tempCache               templates and clips by path           at the unused-asset sweep
//   Loader::cacheSpriteAtlas        sprite atlases by name                never (the whole run)
//   Engine::AssetBundle             weak entries of what it loaded        never owns
//   ScriptAssets (below)            a weak entry per asset given          never owns; dead entries
//                                                                         are pruned as it grows
//   the script                      a weak engine handle                  never owns; reads as none
//                                                                         once the asset is freed
//
// So an asset lives while a shared_ptr holds it; the script only ever borrows.

// Assets cross into the script as weak engine handles. When the script hands one back (a clip
// to play, a template to instantiate) the owning handle is found here, so the asset cannot be
// freed under whoever keeps it. Give is the only way to hand an asset to the script: only
// assets given through it are found.
class ScriptAssets {
 public:
  enum class HeldBy {
    Owner,   // someone keeps it already (a component field, a cache, a bundle load)
    Engine,  // made for the script: the engine keeps it until the next unused-asset sweep
  };
  template <class T>
  static T* Give(const std::shared_ptr<T>& asset, HeldBy holder = HeldBy::Owner) {
    if (!asset) return nullptr;
    if (holder == HeldBy::Engine) Track(asset);
    Remember(asset);
    return asset.get();
  }
  // The owning handle of an asset given earlier; none for none, a freed asset or one never given.
  template <class T>
  static std::shared_ptr<T> Take(const T* asset) {
    return std::dynamic_pointer_cast<T>(Find(asset));
  }

 private:
  static void Track(const std::shared_ptr<Engine::Asset>& asset);
  static void Remember(const std::shared_ptr<Engine::Asset>& asset);
  static std::shared_ptr<Engine::Asset> Find(const Engine::Asset* asset);
};

}  // namespace Vestan::Core
