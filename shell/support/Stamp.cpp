/*
 * Decodes the built-in Base64 text straight into the raw pixels of a new texture.
 */
#include "shell/support/Stamp.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace Vestan::Core {

std::shared_ptr<Engine::Texture2D> Stamp::Load() {
  auto texture = std::make_shared<Engine::Texture2D>(kSize, kSize, Engine::TextureFormat::RGB24, false);
  texture->SetName("Stamp");
  std::span<uint8_t> pixels = texture->GetRawTextureData();
  // Data has no padding, so every decoded byte is a pixel byte.
  std::vector<uint8_t> decoded(Data.size() / 4 * 3);
  int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(Data.data()),
                          static_cast<int>(Data.size()));
  // EVP_DecodeBlock returns -1 on bad text, so the pixels are copied only when the count is
  // exactly 128 x 128 x 3 = 49152 bytes.
  if (n == static_cast<int>(pixels.size())) std::memcpy(pixels.data(), decoded.data(), pixels.size());
  texture->Apply();
  return texture;
}

}  // namespace Vestan::Core
