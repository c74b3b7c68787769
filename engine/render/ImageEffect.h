#pragma once

#include <memory>

#include "engine/assets/RenderTextureDescription.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

// A component on a camera's object that receives the camera's finished picture and writes its
// own into destination (none: the screen), usually with Graphics::Blit. A camera's effects run
// in component order, each reading what the one before wrote.
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                             const std::shared_ptr<RenderTextureDescription>& destination) = 0;
};

}  // namespace Engine
