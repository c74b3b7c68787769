#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/RenderTextureDescription.h"

namespace Engine {

// The GL side of a render texture description: a frame buffer with a colour texture (and a
// multisampled frame buffer resolved into it when the description asks for samples), depth and
// stencil buffers from its depth bits. Made when first drawn into or sampled, remade when the
// description changes, dropped when its asset is gone or released.
class RenderTarget {
 public:
  static RenderTarget& Of(const RenderTextureDescription& description);
  // The screen: an RGBA8 target of Screen's size with depth and stencil. In window mode it is
  // shown on the window after each frame.
  static RenderTarget& Screen();
  static void Release(const RenderTextureDescription& description);
  static bool Exists(const RenderTextureDescription& description);
  // Deletes the targets of descriptions that are gone.
  static void Sweep();

  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Binds the frame buffer to draw into (the multisampled one if any) and sets the viewport to all of it.
  void BindForDrawing();
  // Copies the multisampled picture into the colour texture; nothing without samples.
  void Resolve();
  // The frame buffer holding the resolved picture.
  unsigned ReadFrameBuffer() const { return frameBuffer_; }
  unsigned ColorTexture() const { return color_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool HasDepth() const { return depthBits_ > 0; }
  bool HasStencil() const { return depthBits_ >= 24; }
  RenderTextureFormat format() const { return format_; }
  // RGBA8 rows bottom-up of a rectangle of the resolved picture (clamped to the target).
  std::vector<uint8_t> ReadRGBA(int x, int y, int width, int height);

 private:
  void Create(int width, int height, RenderTextureFormat format, int depthBits, FilterMode filter, TextureWrapMode wrap,
              int samples);
  void Destroy();
  bool Matches(const RenderTextureDescription& d) const;

  unsigned frameBuffer_ = 0, color_ = 0, depth_ = 0;
  unsigned msaaFrameBuffer_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int width_ = 0, height_ = 0, depthBits_ = 0, samples_ = 1;
  int askedSamples_ = 1;  // samples_ is what the driver allows of it
  RenderTextureFormat format_ = RenderTextureFormat::ARGB32;
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrap_ = TextureWrapMode::Clamp;
};

}  // namespace Engine
