#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/assets/TextureFormat.h"

namespace Engine {

// How a packed picture is sampled. The packer writes it in front of the picture's bytes only
// when it differs from the default, so older bundles (bare PNG or JPEG) read as the default:
//
//   offset  size  content
//   0       4     magic "VSTX"
//   4       1     wrap (0 Repeat, 1 Clamp)
//   5       ...   the PNG or JPEG bytes
struct TextureSettings {
  static constexpr char kMagic[4] = {'V', 'S', 'T', 'X'};
  static constexpr size_t kHeaderSize = 5;

  // Pictures are drawn stretched and sliced; repeating would pull colour in from the far edge.
  TextureWrapMode wrap = TextureWrapMode::Clamp;

  // The header for these settings.
  std::string Encode() const;
  // Reads the settings in front of a payload and narrows it to the picture's bytes. False with
  // the reason in error when the header is there but broken.
  static bool Split(std::span<const uint8_t>& payload, TextureSettings& settings, std::string& error);
};

}  // namespace Engine
