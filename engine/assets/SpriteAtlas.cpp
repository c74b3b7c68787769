/*
 * Searches the packed sprites in order, so the first of several equal names wins. Entries must not
 * be null, since each one reached is dereferenced.
 */
#include "engine/assets/SpriteAtlas.h"

namespace Engine {

SpriteAtlas::SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites)
    : Asset(std::move(name)), tag_(std::move(tag)), sprites_(std::move(sprites)) {}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
  for (const auto& s : sprites_)
    if (s->GetName() == name) return s;
  return nullptr;
}

}  // namespace Engine
