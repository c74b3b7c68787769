#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"

namespace Engine {

// Connects sprites that name an atlas with that atlas. When such a sprite is loaded and no
// atlas of its tag is alive, the engine asks every registered handler for the atlas (tag and
// a callback); the handler may answer at once or on a later frame, with the atlas or none.
class SpriteAtlasManager {
 public:
  using AtlasCallback = std::function<void(std::shared_ptr<SpriteAtlas>)>;
  using RequestHandler = std::function<void(const std::string& tag, AtlasCallback callback)>;

  // Returns an id for RemoveAtlasRequestHandler.
  static int AddAtlasRequestHandler(RequestHandler handler);
  static void RemoveAtlasRequestHandler(int id);
  static size_t HandlerCount();

  // Makes an atlas known (atlases loaded from bundles register themselves).
  static void Register(const std::shared_ptr<SpriteAtlas>& atlas);
  // The live registered atlas of that tag, or none.
  static std::shared_ptr<SpriteAtlas> Find(const std::string& tag);
  // Gives a sprite with an atlas tag its picture: now from a live atlas, or by asking.
  static void Bind(const std::shared_ptr<Sprite>& sprite);
};

}  // namespace Engine
