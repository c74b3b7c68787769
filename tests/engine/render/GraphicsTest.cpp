/*
 * Checks the drawing layer beneath the cameras: the GL context, blits through materials and into
 * render textures, reading pixels back, and the lifetime of GPU objects. The usual path is to fill
 * a small texture, apply it, blit it into a target and compare single pixels with a tolerance. The
 * later tests watch object identity and counts instead, to see that pooled and freed targets do
 * not pile up.
 */
#include "engine/render/Graphics.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlObjects.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderLibrary.h"
#include "tests/engine/render/PixelProbe.h"

using namespace Engine;
using Testing::Near;
using Testing::PixelAt;

namespace {

// Returns a texture that is ready to draw, because it is applied after the pixels are set.
std::shared_ptr<Texture2D> Solid(int w, int h, Color c) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
  t->Apply();
  return t;
}

TEST(GlContext, TheHeadlessContextIsThereWithoutADisplay) {
  // Never skipped: no context is a failure with the reason.
  ASSERT_NO_THROW(GlContext::Ensure());
  EXPECT_TRUE(GlContext::IsCreated());
  EXPECT_FALSE(GlContext::RendererName().empty());
}

TEST(Graphics, BlitCopiesAPictureIntoEachRenderTextureFormat) {
  auto picture = Solid(4, 4, Color(1, 0.5f, 0, 1));
  struct Case {
    RenderTextureFormat format;
    Color expected;
  };
  // RGB565 has six bits for green, so 0.5 comes back as about 32 / 63 = 0.508, which is why the
  // comparison allows 0.03. R8 stores red alone; green and blue then read as 0 and alpha as 1.
  const Case cases[] = {
      {RenderTextureFormat::ARGB32, Color(1, 0.5f, 0, 1)},
      {RenderTextureFormat::RGB565, Color(1, 0.5f, 0, 1)},
      {RenderTextureFormat::R8, Color(1, 0, 0, 1)},
      {RenderTextureFormat::ARGBHalf, Color(1, 0.5f, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    auto target = std::make_shared<RenderTexture>(8, 8, 0, c.format);
    Graphics::Blit(picture.get(), target);
    // A blit leaves its target active, so code that depends on another active target has to set it
    // again.
    EXPECT_EQ(RenderTexture::active(), target);
    EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 3, 3), c.expected, 0.03f));
  }
}

TEST(Graphics, AMultisampledTargetIsResolvedBeforeItIsRead) {
  // Four samples for each pixel. Such a target has to be resolved to one sample before its pixels
  // can be read.
  auto target = std::make_shared<RenderTexture>(8, 8, 24, RenderTextureFormat::ARGB32, 4);
  Graphics::Blit(Solid(2, 2, Color(0, 0, 1, 1)).get(), target);
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 4, 4), Color(0, 0, 1, 1)));
}

TEST(Graphics, TheBlurProgramBlendsAHardEdge) {
  // Left half black, right half white.
  auto edge = std::make_shared<Texture2D>(16, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) edge->SetPixel(x, y, x < 8 ? Color::black() : Color::white());
  // Point filtering keeps the edge hard before the blur. Clamping stops the two ends from mixing:
  // with wrapping, the black column 0 would pick up white from column 15.
  edge->filterMode = FilterMode::Point;
  edge->wrapMode = TextureWrapMode::Clamp;
  edge->Apply();
  auto blurred = std::make_shared<RenderTexture>(16, 4, 0);
  Material blur("blur", "Hidden/GaussianBlur");
  blur.SetFloat("_BlurSize", 2);
  // The last argument picks a single pass, here the horizontal one.
  Graphics::Blit(edge.get(), blurred, &blur, 0);
  RenderTarget& t = RenderTarget::Of(*blurred);
  // Columns 7 and 8 are the last black and the first white one. Each must move towards the other
  // while staying on its own side of 0.5.
  Color left = PixelAt(t, 7, 2), right = PixelAt(t, 8, 2);
  EXPECT_GT(left.r, 0.1f);
  EXPECT_LT(left.r, 0.5f);
  EXPECT_GT(right.r, 0.5f);
  EXPECT_LT(right.r, 0.9f);
  // Far from the edge nothing changes.
  EXPECT_TRUE(Near(PixelAt(t, 0, 2), Color::black()));
  EXPECT_TRUE(Near(PixelAt(t, 15, 2), Color::white()));

  // All passes in order: the vertical pass leaves a horizontal edge's blend in place.
  auto both = std::make_shared<RenderTexture>(16, 4, 0);
  // Without a pass number the blit runs all passes. The rows of the picture are equal, so blurring
  // down the columns must give the same value as the first pass alone.
  Graphics::Blit(edge.get(), both, &blur);
  EXPECT_NEAR(PixelAt(RenderTarget::Of(*both), 7, 2).r, left.r, 0.03f);
}

TEST(Graphics, AMaterialTintsTheCopyThroughItsColourParameter) {
  auto target = std::make_shared<RenderTexture>(4, 4, 0);
  Material tint("tint", "Unlit/Texture");
  tint.SetColor(Color(0.5f, 1, 0.25f, 1));
  Graphics::Blit(Solid(2, 2, Color::white()).get(), target, &tint);
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 1, 1), Color(0.5f, 1, 0.25f, 1)));
}

TEST(Graphics, AnUnknownShaderDrawsWithTheFallbackAndIsLoggedOnce) {
  // The capture has to begin before the shader's first use, because the message comes only once.
  ScopedLogCapture log;
  Material odd("odd", "Custom/NotThere");
  auto target = std::make_shared<RenderTexture>(4, 4, 0);
  Graphics::Blit(Solid(2, 2, Color(0, 1, 0, 1)).get(), target, &odd);
  // The second draw with the same material must add no further message.
  Graphics::Blit(Solid(2, 2, Color(0, 1, 0, 1)).get(), target, &odd);
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 1, 1), Color(0, 1, 0, 1)));
  int mentions = 0;
  // Adds 1 for each log entry that names the shader, however often the name occurs in it.
  for (auto& e : log->entries) mentions += e.text.find("Custom/NotThere") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

TEST(Graphics, ReadPixelsAndEncodeToPNGRoundTrip) {
  auto picture = std::make_shared<Texture2D>(4, 4);
  // Red follows x and green follows y, so each pixel has its own colour and a shifted or flipped
  // copy would show. Pixel (3, 2), for example, is (180, 120, 200).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) picture->SetPixel(x, y, Color::FromBytes(x * 60, y * 60, 200, 255));
  picture->filterMode = FilterMode::Point;
  picture->Apply();
  auto target = std::make_shared<RenderTexture>(4, 4, 0);
  target->filterMode = FilterMode::Point;
  Graphics::Blit(picture.get(), target);

  // Into a larger texture at an offset; the part falling outside is left out.
  Texture2D read(5, 5);
  // The 4 x 4 block lands on columns and rows 1 to 4 of the larger texture, so (0, 0) stays clear
  // and source pixel (3, 2) ends up at (4, 3).
  Graphics::ReadPixels(read, Rect(0, 0, 4, 4), 1, 1);
  EXPECT_EQ(read.GetPixel(0, 0), Color::clear());
  EXPECT_EQ(read.GetPixel(1 + 3, 1 + 2), Color::FromBytes(180, 120, 200, 255));

  std::string error;
  auto decoded = Texture2D::Decode("round", read.EncodeToPNG(), error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width(), 5);
  EXPECT_EQ(decoded->GetPixel(1 + 3, 1 + 2), Color::FromBytes(180, 120, 200, 255));
  EXPECT_EQ(decoded->GetPixel(2, 1), Color::FromBytes(60, 0, 200, 255));
}

TEST(Graphics, AppliedPixelsAreUploadedAgain) {
  auto picture = Solid(2, 2, Color(1, 0, 0, 1));
  auto target = std::make_shared<RenderTexture>(2, 2, 0);
  Graphics::Blit(picture.get(), target);
  // All four pixels change in memory, but the blit that follows must still draw red until Apply is
  // called.
  picture->SetPixel(0, 0, Color(0, 1, 0, 1));
  picture->SetPixel(1, 0, Color(0, 1, 0, 1));
  picture->SetPixel(0, 1, Color(0, 1, 0, 1));
  picture->SetPixel(1, 1, Color(0, 1, 0, 1));
  Graphics::Blit(picture.get(), target);
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 0, 0), Color(1, 0, 0, 1))) << "not applied yet";
  picture->Apply();
  Graphics::Blit(picture.get(), target);
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 0, 0), Color(0, 1, 0, 1)));
}

TEST(RenderTexture, TemporariesAreReusedAndFreedWhenIdle) {
  auto a = RenderTexture::GetTemporary(8, 8);
  RenderTexture::ReleaseTemporary(a);
  // The size matches the texture just released, so the pool must hand back the same object.
  auto b = RenderTexture::GetTemporary(8, 8);
  EXPECT_EQ(a, b);
  // The other one is still in use at this point, so a second texture is needed even though the
  // size is equal.
  auto c = RenderTexture::GetTemporary(8, 8);
  EXPECT_NE(b, c);
  RenderTexture::ReleaseTemporary(b);
  RenderTexture::ReleaseTemporary(c);
  // Idle textures are freed after some calls to TrimPool, not necessarily the first; five have to
  // be enough.
  for (int i = 0; i < 5; ++i) RenderTexture::TrimPool();
  EXPECT_EQ(RenderTexture::PoolSize(), 0u);
}

TEST(GlObjects, TargetsAndTexturesOfFreedAssetsAreDeleted) {
  // Programs and the streaming buffers stay for the process; make them first.
  Graphics::Blit(Solid(1, 1, Color::white()).get(), std::make_shared<RenderTexture>(1, 1, 0));
  // Clears the active target before the count is taken, so that it has no part in the number
  // compared later.
  RenderTexture::SetActive(nullptr);
  int before = GlObjects::Live();
  {
    auto picture = Solid(2, 2, Color::white());
    auto target = std::make_shared<RenderTexture>(4, 4, 24, RenderTextureFormat::ARGB32, 4);
    Graphics::Blit(picture.get(), target);
    EXPECT_GT(GlObjects::Live(), before);
    // Done before the block ends, so that the target is no longer the active one when its last
    // owner here goes away.
    RenderTexture::SetActive(nullptr);
  }
  EXPECT_EQ(GlObjects::Live(), before);
}

}  // namespace

namespace {
TEST(RenderTargets, SettingsTheDriverRoundsKeepThePictureBetweenUses) {
  // Depth bits and sample counts are rounded to what can be made; the target made from them
  // still matches its description, so reading it back does not make a blank one.
  struct Case {
    const char* name;
    int depth, samples;
  } cases[] = {{"no depth buffer asked as -1", -1, 1}, {"8 depth bits", 8, 1}, {"more samples than allowed", 24, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new texture for each row, so a picture drawn under earlier settings cannot pass for this
    // one's.
    auto target = std::make_shared<RenderTexture>(4, 4, c.depth, RenderTextureFormat::ARGB32, c.samples);
    Graphics::Blit(Solid(2, 2, Color(0, 1, 0, 1)).get(), target);
    EXPECT_TRUE(Near(PixelAt(RenderTarget::Of(*target), 2, 2), Color(0, 1, 0, 1)));
  }
}
}  // namespace
