#pragma once

#include <memory>

#include "engine/assets/Texture2D.h"

namespace Vestan::Utils {

// Texture helpers offered to the script.
class TextureUtil {
 public:
  // A new w by h texture in the source's format (no mipmaps), pixel (j, i) the source's
  // bilinear sample at the pixel's lower-left corner (j / w, i / h); applied, the source
  // unchanged. A side below 0 counts as 0; a side above Texture2D::kMaxSize gives none (logged).
  // With an account, the copy's pixels count against it (MemoryLimitError when they do not fit).
  static std::shared_ptr<Engine::Texture2D> ScaleTexture(const Engine::Texture2D& source, int w, int h,
                                                         std::shared_ptr<Engine::MemoryAccount> account = nullptr);
};

}  // namespace Vestan::Utils
