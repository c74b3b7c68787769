#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"

namespace Engine {

// Draws a sprite as a quad of its size in world units (pixels over pixels per unit) around its
// pivot, tinted by colour; transparent, ordered by sorting order, then back to front.
class SpriteRenderer : public Renderer {
 public:
  static constexpr std::string_view TypeName = "SpriteRenderer";
  template <class V>
  static void Fields(V& v) {
    Renderer::Fields(v);
    v("sprite", &SpriteRenderer::sprite_);
    v("color", &SpriteRenderer::color_);
    v("flipX", &SpriteRenderer::flipX_);
    v("flipY", &SpriteRenderer::flipY_);
  }

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s) {
    sprite_ = std::move(s);
    NoteChanged();
  }
  Color GetColor() const { return color_; }
  void SetColor(Color c) {
    color_ = c;
    NoteChanged();
  }
  bool GetFlipX() const { return flipX_; }
  void SetFlipX(bool f) {
    flipX_ = f;
    NoteChanged();
  }
  bool GetFlipY() const { return flipY_; }
  void SetFlipY(bool f) {
    flipY_ = f;
    NoteChanged();
  }

  bool Build(RenderItem& item) override;
  bool DrawsTheSameUntilChanged() const override { return true; }
  std::string_view DefaultShader() const override { return "Sprites/Default"; }

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white();
  bool flipX_ = false, flipY_ = false;
};

}  // namespace Engine
