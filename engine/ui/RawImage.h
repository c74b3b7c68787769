#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A whole texture (or the uvRect part of it) drawn in the graphic's rectangle. The texture is
// any texture asset: a picture, or a render target once the renderer draws into one.
class RawImage : public Graphic {
 public:
  static constexpr std::string_view TypeName = "RawImage";
  template <class V>
  static void Fields(V& v) {
    Graphic::Fields(v);
    v("texture", &RawImage::texture_);
    v("uvRect", &RawImage::uvRect_);
  }

  const std::shared_ptr<Asset>& GetTexture() const { return texture_; }
  void SetTexture(std::shared_ptr<Asset> texture) {
    texture_ = std::move(texture);
    NoteChanged();
  }
  Rect GetUVRect() const { return uvRect_; }
  void SetUVRect(Rect r) {
    uvRect_ = r;
    NoteChanged();
  }

 private:
  std::shared_ptr<Asset> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace Engine
