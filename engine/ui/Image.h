#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A sprite drawn in the graphic's rectangle; without a sprite, a plain rectangle of its colour.
class Image : public Graphic {
 public:
  static constexpr std::string_view TypeName = "Image";
  template <class V>
  static void Fields(V& v) {
    Graphic::Fields(v);
    v("sprite", &Image::sprite_);
  }

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

 private:
  std::shared_ptr<Sprite> sprite_;
};

}  // namespace Engine
