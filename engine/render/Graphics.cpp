/*
 * Copies pictures between textures, render textures and the screen, and reads pixels back into
 * textures. Blit is the core: it sends a full-target quad through GlDraw, once for a single pass
 * or chained through temporary textures for several, and BlitMultiTap only prepares a material for
 * it. A null render texture stands for the screen throughout. Blit also changes the active target,
 * which a following ReadPixels reads from.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/GlDraw.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderLibrary.h"

namespace Engine {

namespace {
// The corners serve as texture coordinates and are stretched to clip space, so (1, 0) lands at (1,
// -1); the call's matrix stays at identity to match. The vertices live on the stack, which is
// enough because Submit uploads them before it returns.
void DrawFullQuad(const Asset* source, const Material* material, const ShaderDefinition& shader, int pass) {
  static const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  DrawVertex v[4];
  const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i)
    v[i] = DrawVertex::Make({corners[i].x * 2 - 1, corners[i].y * 2 - 1, 0}, Color::white(), corners[i]);
  DrawCall call;
  call.shader = &shader;
  call.pass = pass;
  call.material = material;
  call.mainTexture = source;
  if (!source) call.mainTextureName = 0;
  call.depth = false;
  call.vertices = v;
  call.indices = indices;
  GlDraw::Submit(call);
}
}  // namespace

RenderTarget& Graphics::TargetOf(const RenderTextureDescription* d) {
  return d ? RenderTarget::Of(*d) : RenderTarget::Screen();
}

RenderTarget& Graphics::ActiveTarget() { return TargetOf(RenderTexture::active().get()); }

void Graphics::Blit(const Asset* source, const std::shared_ptr<RenderTextureDescription>& destination,
                    const Material* material, int pass) {
  // The destination becomes active and stays so after the copy, even when the next line returns
  // early.
  RenderTexture::SetActive(destination);
  // A texture cannot be sampled while it is being drawn to, so copying one onto itself does
  // nothing. Two nulls also compare equal, but that case goes on and paints the screen black.
  if (source == destination.get() && source) return;
  // Make the source's target before binding the destination (making one binds frame buffers).
  if (auto* d = dynamic_cast<const RenderTextureDescription*>(source)) RenderTarget::Of(*d).Resolve();
  const ShaderDefinition& shader = material ? ShaderLibrary::Find(material->shaderName(), "Hidden/BlitCopy")
                                            : ShaderLibrary::Find("Hidden/BlitCopy", "Hidden/BlitCopy");
  RenderTarget& target = TargetOf(destination.get());
  // Black for a missing source, as a copy of nothing.
  std::shared_ptr<Texture2D> black;
  if (!source) {
    // Owned by this function's scope, so it outlives the draws that use it through the raw
    // pointer.
    black = std::make_shared<Texture2D>(1, 1);
    black->SetPixel(0, 0, Color::black());
    source = black.get();
  }
  int passes = static_cast<int>(shader.passes.size());
  if (pass >= 0 || passes == 1) {
    target.BindForDrawing();
    // A negative pass on a single-pass shader becomes 0, and one past the end becomes the last: 5
    // of 2 passes draws pass 1.
    DrawFullQuad(source, material, shader, std::min(std::max(pass, 0), passes - 1));
  } else {
    // Every pass in order, each reading what the one before wrote.
    const Asset* from = source;
    std::shared_ptr<RenderTexture> spare[2];
    // Two spares take turns. With three passes, pass 0 writes spare 0, pass 1 reads it and writes
    // spare 1, and pass 2 reads that and writes the destination.
    for (int p = 0; p < passes; ++p) {
      bool last = p == passes - 1;
      if (last) {
        target.BindForDrawing();
      } else {
        spare[p % 2] = RenderTexture::GetTemporary(target.width(), target.height(), 0);
        RenderTarget::Of(*spare[p % 2]).BindForDrawing();
      }
      DrawFullQuad(from, material, shader, p);
      if (!last) {
        RenderTarget::Of(*spare[p % 2]).Resolve();
        from = spare[p % 2].get();
      }
      // The spare this pass read is given back only after its draw; released sooner, it could be
      // handed out again as the target of the same pass.
      if (p > 0 && spare[(p - 1) % 2]) RenderTexture::ReleaseTemporary(spare[(p - 1) % 2]);
    }
    for (auto& s : spare)
      if (s) RenderTexture::ReleaseTemporary(s);
  }
  target.Resolve();
}

void Graphics::BlitMultiTap(const Asset* source, const std::shared_ptr<RenderTextureDescription>& destination,
                            const std::array<Vector2, 4>& offsets) {
  Material taps("FourTap", "Hidden/FourTap");
  // Two offsets share a vector, the first in x and y, the second in z and w.
  taps.SetVector("_TapOffsets01", {offsets[0].x, offsets[0].y, offsets[1].x, offsets[1].y});
  taps.SetVector("_TapOffsets23", {offsets[2].x, offsets[2].y, offsets[3].x, offsets[3].y});
  Blit(source, destination, &taps);
}

void Graphics::ReadPixels(Texture2D& texture, Rect source, int x, int y) {
  RenderTarget& target = ActiveTarget();
  // The corner is rounded down and the size to nearest, so a corner at -0.5 starts at -1 and a
  // width of 9.6 covers 10 pixels.
  int sx = static_cast<int>(std::floor(source.x)), sy = static_cast<int>(std::floor(source.y));
  int sw = static_cast<int>(std::lround(source.width)), sh = static_cast<int>(std::lround(source.height));
  // Keep only what lies inside both the target and the texture.
  int x0 = std::max({sx, 0, sx - x}), y0 = std::max({sy, 0, sy - y});
  // The bounds are in target pixels, with the texture's edges shifted into them by sx - x. For sx
  // = -2, sw = 10, x = 0, a target 100 wide and a texture 16 wide, x runs from 0 to min(8, 100,
  // 14) = 8, and those 8 columns land in texture columns 2 to 9.
  int x1 = std::min({sx + sw, target.width(), sx + texture.width() - x});
  int y1 = std::min({sy + sh, target.height(), sy + texture.height() - y});
  // No overlap leaves the texture as it was and keeps negative sizes away from the read below.
  if (x1 <= x0 || y1 <= y0) return;
  std::vector<uint8_t> rgba = target.ReadRGBA(x0, y0, x1 - x0, y1 - y0);
  int w = x1 - x0;
  for (int row = 0; row < y1 - y0; ++row)
    for (int col = 0; col < w; ++col) {
      // Rows are packed without padding, four bytes a pixel: row 2, column 3 of a block 8 wide
      // starts at byte (2 * 8 + 3) * 4 = 76.
      const uint8_t* p = &rgba[(static_cast<size_t>(row) * w + col) * 4];
      texture.SetPixel(x + (x0 - sx) + col, y + (y0 - sy) + row, Color::FromBytes(p[0], p[1], p[2], p[3]));
    }
}

uint64_t Graphics::DrawCallCount() { return GlDraw::Count(); }

std::shared_ptr<Texture2D> Graphics::CaptureScreen() {
  RenderTarget& screen = RenderTarget::Screen();
  auto picture = std::make_shared<Texture2D>(screen.width(), screen.height());
  std::vector<uint8_t> rgba = screen.ReadRGBA(0, 0, screen.width(), screen.height());
  auto raw = picture->GetRawTextureData();
  // The smaller of the two sizes limits the copy, so neither buffer is overrun should they differ.
  std::memcpy(raw.data(), rgba.data(), std::min(raw.size(), rgba.size()));
  picture->Apply();
  return picture;
}

}  // namespace Engine
