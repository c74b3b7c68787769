#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/MemoryAccount.h"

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
//   the script                      an owning handle per value            when the value is collected
//                                   (Engine::ScriptValue)
//
// So an asset lives while a shared_ptr holds it, the script's handles included. The pixels of
// textures made for the script count against its memory cap until the texture is freed.

// Bindings that pass raw pointers use these two: Give before handing an asset out (the only way
// to hand one to the script), Take to get the owning handle of one the script hands back (a clip
// to play, a template to instantiate). Only assets given through Give, or owned by shared
// pointers, are found.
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
  // The callback a download (web picture, network texture) ends in: the texture is charged to
  // the script's memory account and given as made for the script, then passed to success. When
  // its pixels do not fit, fail (when given) gets the reason and the texture goes.
  static std::function<void(std::shared_ptr<Engine::Texture2D>)> TextureHandOff(
      std::function<void(Engine::Texture2D*)> success, std::function<void(std::string)> fail,
      std::shared_ptr<Engine::MemoryAccount> memory);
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
