#pragma once

#include <memory>

#include "engine/assets/RenderTextureDescription.h"
#include "engine/core/MemoryAccount.h"
#include "engine/core/MemoryCharge.h"

namespace Engine {

// A render target made by code (a loaded description is drawn into the same way). The GL
// side is made when first drawn into or sampled; Release frees it until the next use.
class RenderTexture : public RenderTextureDescription {
 public:
  RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32,
                int samples = 1);
  // A render texture with the fields of a description.
  static std::shared_ptr<RenderTexture> FromDescription(const RenderTextureDescription& description);

  // Counts the target's pixels (colour, depth and samples, at this size) against the account for
  // the texture's life: it may make them at any draw. MemoryLimitError (uncharged) when they do
  // not fit. Release keeps the charge; the texture's end returns it.
  void ChargeTo(std::shared_ptr<MemoryAccount> account);
  size_t ChargedBytes() const { return charge_.Bytes(); }

  // Makes the GL target now.
  void Create();
  void Release();
  bool IsCreated() const;

  // Where drawing and ReadPixels go; none is the screen.
  static const std::shared_ptr<RenderTextureDescription>& active();
  static void SetActive(std::shared_ptr<RenderTextureDescription> target);

  // A render texture from the pool, free for the caller until ReleaseTemporary.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::ARGB32,
                                                     int samples = 1);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Frees pooled textures nobody took for a few frames; the renderer calls it each frame.
  static void TrimPool();
  static size_t PoolSize();

 protected:
  void ReleaseData() override;

 private:
  MemoryCharge charge_;
};

}  // namespace Engine
