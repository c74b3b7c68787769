/*
 * Checks TextureUtil::ScaleTexture by reading single pixels of its results as bytes. The sources
 * are at most two texels along a side, so each expected value can be worked out by hand from the
 * sampling position and the source's wrap mode. The result is a separate texture in the source's
 * format.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "shell/utils/TextureUtil.h"

using Engine::Color;
using Engine::Texture2D;
using Engine::TextureFormat;
using Vestan::Utils::TextureUtil;

namespace {

using Bytes = std::array<int, 3>;

// Alpha is left out of the comparison. A channel at one half becomes 128.
Bytes At(const Texture2D& t, int x, int y) {
  Color c = t.GetPixel(x, y);
  return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b)};
}

// Black, red on the bottom row; green, blue above; clamped at the edges.
std::unique_ptr<Texture2D> Corners() {
  auto t = std::make_unique<Texture2D>(2, 2, TextureFormat::RGBA32);
  t->wrapMode = Engine::TextureWrapMode::Clamp;
  t->SetPixel(0, 0, {0, 0, 0, 1});
  t->SetPixel(1, 0, {1, 0, 0, 1});
  t->SetPixel(0, 1, {0, 1, 0, 1});
  t->SetPixel(1, 1, {0, 0, 1, 1});
  return t;
}

TEST(TextureUtil, EachPixelIsTheBilinearSampleAtItsLowerLeftCorner) {
  auto source = Corners();
  auto scaled = TextureUtil::ScaleTexture(*source, 4, 4);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width(), 4);
  EXPECT_EQ(scaled->height(), 4);
  EXPECT_EQ(scaled->format(), TextureFormat::RGBA32);
  EXPECT_FALSE(scaled->mipChain());
  EXPECT_EQ(scaled->applyCount(), 1u);
  // Corner j / 4 lies at texel coordinate j / 2 - 0.5: -0.5 and 0 on the first texel, 0.5
  // half-way, 1 on the second.
  struct Case {
    // At (2, 2) both coordinates are 0.5, so all four texels weigh a quarter and each channel is 1
    // / 4, or 64. At (3, 2) x is 1 and y is 0.5, which mixes red and blue equally into (128, 0,
    // 128).
    int x, y;
    Bytes expected;
  } cases[] = {
      {0, 0, {0, 0, 0}},   {1, 1, {0, 0, 0}},    {2, 0, {128, 0, 0}},   {3, 0, {255, 0, 0}},   {0, 3, {0, 255, 0}},
      {3, 3, {0, 0, 255}}, {2, 2, {64, 64, 64}}, {3, 2, {128, 0, 128}}, {2, 3, {0, 128, 128}}, {0, 2, {0, 128, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(At(*scaled, c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(At(*source, 1, 0), (Bytes{255, 0, 0})) << "the source is unchanged";
}

TEST(TextureUtil, RepeatingSourcesWrapAndTheOwnSizeIsNoPlainCopy) {
  Texture2D source(2, 1, TextureFormat::RGB24);
  source.wrapMode = Engine::TextureWrapMode::Repeat;
  source.SetPixel(1, 0, {1, 1, 1, 1});
  // At width 4 the corners fall on -0.5, 0, 0.5 and 1. Repeating makes -0.5 half black and half
  // white, hence 128. At the source's own width they fall on -0.5 and 0.5, so both pixels are
  // mixtures although the size has not changed.
  struct Case {
    int w;
    std::vector<int> greys;
  } cases[] = {
      {4, {128, 0, 128, 255}},  // the first corner mixes in the far column
      {2, {128, 128}},
  };
  for (const Case& c : cases) {
    auto scaled = TextureUtil::ScaleTexture(source, c.w, 1);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->format(), TextureFormat::RGB24);
    for (int x = 0; x < c.w; ++x) EXPECT_EQ(At(*scaled, x, 0)[0], c.greys[x]) << c.w << " at " << x;
  }
}

TEST(TextureUtil, EmptyAndOversizedTargets) {
  auto source = Corners();
  // A height of zero is not an error: it gives a real texture without rows.
  auto flat = TextureUtil::ScaleTexture(*source, 5, 0);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->width(), 5);
  EXPECT_EQ(flat->height(), 0);
  // The capture has to be alive before the failing call, or the message would not be in it.
  Engine::ScopedLogCapture log;
  // One side over the limit is enough for a null result, even with a width of 1.
  EXPECT_FALSE(TextureUtil::ScaleTexture(*source, 1, Texture2D::kMaxSize + 1));
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "larger than 16384")) << log->All();
}

}  // namespace
