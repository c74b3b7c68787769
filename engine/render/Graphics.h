#pragma once

#include <array>
#include <memory>

#include "engine/assets/Material.h"
#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace Engine {

class RenderTarget;

// Drawing outside cameras: copies between targets through a material, and reading the active
// target back.
class Graphics {
 public:
  // Draws source (a picture or a render texture; none is black) over all of destination (none
  // is the screen) with the material's pass, or with every pass in order when pass is -1; without
  // a material, a plain copy. Destination becomes the active target.
  static void Blit(const Asset* source, const std::shared_ptr<RenderTextureDescription>& destination,
                   const Material* material = nullptr, int pass = -1);
  // Draws source over all of destination as the mean of four bilinear taps around each pixel,
  // at offsets in texels of source (a reduction that averages what each pixel covers).
  static void BlitMultiTap(const Asset* source, const std::shared_ptr<RenderTextureDescription>& destination,
                           const std::array<Vector2, 4>& offsets);
  // Copies a rectangle of the active target into texture's pixels at (x, y); call Apply to
  // upload them. Parts outside either are left out.
  static void ReadPixels(Texture2D& texture, Rect source, int x, int y);
  // The target drawing goes to: the active render texture, or the screen.
  static RenderTarget& ActiveTarget();
  // The target of a description, or the screen for none.
  static RenderTarget& TargetOf(const RenderTextureDescription* description);
  // Draw calls issued so far in the process.
  static uint64_t DrawCallCount();
  // The whole screen as a picture (RGBA32).
  static std::shared_ptr<Texture2D> CaptureScreen();
};

}  // namespace Engine
