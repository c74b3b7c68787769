/*
 * Writes and reads the short header that may precede a packed picture's bytes.
 */
#include "engine/assets/TextureSettings.h"

#include <cstring>

namespace Engine {

std::string TextureSettings::Encode() const {
  std::string header(kMagic, sizeof kMagic);
  header.push_back(static_cast<char>(wrap));
  return header;
}

bool TextureSettings::Split(std::span<const uint8_t>& payload, TextureSettings& settings, std::string& error) {
  settings = {};
  // Without the full magic the payload passes whole, with default settings and no error.
  if (payload.size() < sizeof kMagic || std::memcmp(payload.data(), kMagic, sizeof kMagic) != 0) return true;
  if (payload.size() < kHeaderSize) {
    error = "the texture settings end early";
    return false;
  }
  uint8_t wrap = payload[sizeof kMagic];
  if (wrap > static_cast<uint8_t>(TextureWrapMode::Clamp)) {
    error = "the texture settings name an unknown wrap mode " + std::to_string(wrap);
    return false;
  }
  settings.wrap = static_cast<TextureWrapMode>(wrap);
  // Narrowed only after the wrap byte is accepted, so a failed call leaves the caller's span as it
  // was.
  payload = payload.subspan(kHeaderSize);
  return true;
}

}  // namespace Engine
