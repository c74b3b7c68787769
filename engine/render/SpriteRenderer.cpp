/*
 * Turns a sprite into one world-space quad appended to the frame's geometry, and fills in the
 * material, texture and sorting order it draws with.
 */
#include "engine/render/SpriteRenderer.h"

#include <iterator>

#include "engine/scene/Transform.h"

namespace Engine {

bool SpriteRenderer::Build(RenderItem& item) {
  if (!sprite_ || !sprite_->texture()) return false;
  const Texture2D& texture = *sprite_->texture();
  Rect r = sprite_->rect();
  float ppu = sprite_->pixelsPerUnit() > 0 ? sprite_->pixelsPerUnit() : 100;
  Vector2 size{r.width / ppu, r.height / ppu};
  // The pivot is a fraction of the size: 200 x 100 pixels at 100 per unit with pivot (0.5, 0) span
  // x from -1 to 1 and y from 0 to 1.
  Vector2 origin{-sprite_->pivot().x * size.x, -sprite_->pivot().y * size.y};
  float tw = texture.width() > 0 ? static_cast<float>(texture.width()) : 1;
  float th = texture.height() > 0 ? static_cast<float>(texture.height()) : 1;
  float u0 = r.x / tw, v0 = r.y / th, u1 = r.xMax() / tw, v1 = r.yMax() / th;
  // Flipping swaps texture coordinates only, so the quad keeps its place and winding.
  if (flipX_) std::swap(u0, u1);
  if (flipY_) std::swap(v0, v1);
  const Matrix4x4& toWorld = GetTransform()->GetLocalToWorldMatrix();
  const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const DrawVertex colored = DrawVertex::Make({}, color_, {});
  for (Vector2 c : corners) {
    DrawVertex& v = item.vertices.emplace_back(colored);
    v.position = toWorld.MultiplyPoint3x4({origin.x + c.x * size.x, origin.y + c.y * size.y, 0});
    v.uv = {c.x ? u1 : u0, c.y ? v1 : v0};
  }
  // Indices start at 0 for each renderer, counting from its own first vertex.
  const uint32_t quad[6] = {0, 1, 2, 2, 3, 0};
  item.indices.insert(item.indices.end(), std::begin(quad), std::end(quad));
  item.material = GetMaterial().get();
  item.texture = &texture;
  item.sortingOrder = GetSortingOrder();
  return true;
}

}  // namespace Engine
