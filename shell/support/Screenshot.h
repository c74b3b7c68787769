#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// Captures what a list of cameras shows into a new RGB24 texture (or a sprite of it). A
// rectangle is x, y, width, height in screen pixels from the bottom-left corner.
class Screenshot : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Screenshot";
  template <class V>
  static void Fields(V& v) {
    v("cameras", &Screenshot::cameras);
  }

  // Drawn in list order into the one capture, each with its own clear settings.
  std::vector<Engine::Ref<Engine::Camera>> cameras;

  // (0, 0, screen width, screen height).
  Engine::Rect ScreenRect() const;
  // The capture as a new texture the caller owns; none without cameras or when drawing fails
  // (logged). The cameras draw into a target of the rectangle's size and keep their own
  // targets afterwards.
  std::shared_ptr<Engine::Texture2D> GetTexture();
  std::shared_ptr<Engine::Texture2D> GetTexture(Engine::Rect rect);
  // The capture as a sprite covering rect of the new texture, pivot at its centre; none when
  // the capture is none.
  std::shared_ptr<Engine::Sprite> GetSprite();
  std::shared_ptr<Engine::Sprite> GetSprite(Engine::Rect rect);

 private:
  bool HasCameras() const;
};

}  // namespace Vestan::Support
