#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Texture2D.h"

namespace Vestan::Core {

// The built-in 128 x 128 picture the easter egg shows, held as text.
class Stamp {
 public:
  static constexpr int kSize = 128;

  // A new 128 x 128 RGB24 texture without mipmaps filled from the picture; the caller owns it.
  static std::shared_ptr<Engine::Texture2D> Load();

 private:
  // Standard Base64 of the raw pixels, 3 bytes each (red, green, blue), rows from the bottom up.
  static const std::string_view Data;
};

}  // namespace Vestan::Core
