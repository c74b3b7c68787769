/*
 * Makes a resized copy of a texture in the same format by bilinear sampling, leaving the source
 * untouched.
 */
#include "shell/utils/TextureUtil.h"

#include "engine/core/Log.h"

namespace Vestan::Utils {

std::shared_ptr<Engine::Texture2D> TextureUtil::ScaleTexture(const Engine::Texture2D& source, int w, int h,
                                                             std::shared_ptr<Engine::MemoryAccount> account) {
  // An oversized request is logged and gives null, so callers must check the result.
  if (w > Engine::Texture2D::kMaxSize || h > Engine::Texture2D::kMaxSize) {
    Engine::Log::ErrorFormat("TextureUtil.ScaleTexture: {0}x{1} is larger than {2} on a side", w, h,
                             Engine::Texture2D::kMaxSize);
    return nullptr;
  }
  auto scaled = std::make_shared<Engine::Texture2D>(w, h, source.format(), false, std::move(account));
  // Samples start at 0 and stay below 1: a width of 4 reads 0, 0.25, 0.5 and 0.75.
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) scaled->SetPixel(j, i, source.GetPixelBilinear(1.0f / w * j, 1.0f / h * i));
  scaled->Apply();
  return scaled;
}

}  // namespace Vestan::Utils
