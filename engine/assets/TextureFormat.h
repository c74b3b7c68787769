/*
 * Names the pixel layouts, filter modes and wrap modes of textures, and gives a layout's bytes per
 * pixel, such as 3 for RGB24.
 */
#pragma once

#include <cstdint>

namespace Engine {

enum class TextureFormat : uint8_t { RGBA32, RGB24, R8 };
enum class FilterMode : uint8_t { Point, Bilinear, Trilinear };
enum class TextureWrapMode : uint8_t { Repeat, Clamp };

inline int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA32:
      return 4;
    case TextureFormat::RGB24:
      return 3;
    case TextureFormat::R8:
      return 1;
  }
  return 4;
}

}  // namespace Engine
