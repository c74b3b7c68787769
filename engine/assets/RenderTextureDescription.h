#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/TextureFormat.h"

namespace Engine {

enum class RenderTextureFormat : uint8_t { ARGB32, RGB565, R8, ARGBHalf };

// What a render target is made of; the renderer creates targets from it.
class RenderTextureDescription : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::RenderTexture;
  explicit RenderTextureDescription(std::string name = "") : Asset(std::move(name)) {}
  AssetKind Kind() const override { return kKind; }

  int width = 256;
  int height = 256;
  int depth = 24;  // depth-buffer bits: 0, 16 or 24
  RenderTextureFormat format = RenderTextureFormat::ARGB32;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;
  int samples = 1;  // anti-aliasing samples: 1, 2, 4 or 8
};

}  // namespace Engine
