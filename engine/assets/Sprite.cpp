/*
 * Builds sprites and lets one take over the picture of an atlas sprite of the same name. Binding
 * leaves the sprite's own name and atlas tag alone, so it can be bound again to another atlas.
 */
#include "engine/assets/Sprite.h"

#include "engine/assets/SpriteAtlas.h"

namespace Engine {

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : Asset(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  return std::make_shared<Sprite>("", std::move(texture), rect, pivot, pixelsPerUnit);
}

bool Sprite::BindToAtlas(const SpriteAtlas& atlas) {
  auto packed = atlas.GetSprite(GetName());
  // The atlas may hold this very sprite; there is nothing to copy then, and the result is false
  // too.
  if (!packed || packed.get() == this) return false;
  texture_ = packed->texture();
  rect_ = packed->rect();
  pivot_ = packed->pivot();
  pixelsPerUnit_ = packed->pixelsPerUnit();
  border_ = packed->border();
  return true;
}

}  // namespace Engine
