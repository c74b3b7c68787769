#pragma once

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/DrawChanges.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace Engine {

class SpriteAtlas;

// A rectangle of a texture drawn as one picture.
class Sprite : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Sprite;
  Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
         float pixelsPerUnit = 100);
  // A sprite of a texture region; the pivot is normalised to the rectangle (0.5, 0.5 = centre).
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100);
  AssetKind Kind() const override { return kKind; }

  // None for a sprite of an atlas that has not arrived yet.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  // Normalised to the rectangle.
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Nine-slicing borders in pixels: left, bottom, right, top.
  Vector4 border() const { return border_; }
  void SetBorder(Vector4 border) {
    border_ = border;
    DrawChanges::Note();
  }
  // The tag of the atlas the sprite takes its picture from, or empty.
  const std::string& atlasTag() const { return atlasTag_; }
  void SetAtlasTag(std::string tag) { atlasTag_ = std::move(tag); }

  // Takes texture, rectangle and pivot from the atlas's sprite of this sprite's name; false
  // (sprite unchanged) when the atlas has no such sprite.
  bool BindToAtlas(const SpriteAtlas& atlas);

 protected:
  void ReleaseData() override {
    texture_.reset();
    DrawChanges::Note();
  }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
  Vector4 border_;
  std::string atlasTag_;
};

}  // namespace Engine
