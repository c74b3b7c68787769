#pragma once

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
//                                   each made for the script (Made)       nobody else holds it
//   Loader::tempCache               templates and clips by path           at the unused-asset sweep
//   Loader::cacheSpriteAtlas        sprite atlases by name                never (the whole run)
//   Engine::AssetBundle             weak entries of what it loaded        never owns
//   the script                      an owning handle per value            when the value is collected
//                                   (Engine::ScriptValue)
//
// So an asset lives while a shared_ptr holds it, the script's handles included. The pixels of
// textures made for the script count against its memory cap until the texture is freed.
//
// Bindings hand assets to the script and take them back as std::shared_ptr, never as raw
// pointers (the script layer refuses those at compile time): the pointer returned keeps the
// asset alive until the script's handle holds it. An asset the script hands back arrives as a
// shared_ptr parameter.
class ScriptAssets {
 public:
  // An asset made at the script's request (a capture, a copy, a new texture): the engine holds
  // it as well until the next unused-asset sweep, as it holds what it loads, so a script that
  // drops it at once still finds it until then.
  template <class T>
  static std::shared_ptr<T> Made(std::shared_ptr<T> asset) {
    if (asset) Track(asset);
    return asset;
  }
  // The callback a download (web picture, network texture) ends in: the texture is charged to
  // the script's memory account and given as made for the script, then passed to success. When
  // its pixels do not fit, fail (when given) gets the reason and the texture goes.
  static std::function<void(std::shared_ptr<Engine::Texture2D>)> TextureHandOff(
      std::function<void(std::shared_ptr<Engine::Texture2D>)> success, std::function<void(std::string)> fail,
      std::shared_ptr<Engine::MemoryAccount> memory);

 private:
  static void Track(const std::shared_ptr<Engine::Asset>& asset);
};

}  // namespace Vestan::Core
