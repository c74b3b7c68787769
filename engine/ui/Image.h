#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A sprite drawn in the graphic's rectangle; without a sprite, a plain rectangle of its colour.
// Sliced, the sprite's borders keep their size and the middle stretches (nine-slicing).
class Image : public Graphic {
 public:
  static constexpr std::string_view TypeName = "Image";
  enum class Type { Simple = 0, Sliced = 1 };
  template <class V>
  static void Fields(V& v) {
    Graphic::Fields(v);
    v("sprite", &Image::sprite_);
    v("type", &Image::imageType_);
    v("fillCenter", &Image::fillCenter_);
  }

  Type GetImageType() const { return imageType_; }
  void SetImageType(Type type) {
    imageType_ = type;
    NoteChanged();
  }
  bool GetFillCenter() const { return fillCenter_; }
  void SetFillCenter(bool fill) {
    fillCenter_ = fill;
    NoteChanged();
  }

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    NoteChanged();
  }

 private:
  std::shared_ptr<Sprite> sprite_;
  Type imageType_ = Type::Simple;
  bool fillCenter_ = true;
};

}  // namespace Engine
