/*
 * Checks that the atlas draws a glyph once per size, keeps its pixels when it grows, and starts
 * over when its largest size is full. The tests follow three counters: glyphsRasterized for
 * drawing work, version for changed pixels and generation for UVs that are no longer valid. The
 * first test fills the atlas through TextLayout, the second asks for glyphs directly to control
 * how full it gets.
 */
#include <gtest/gtest.h>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixture.h"

using namespace Engine;
using namespace Engine::TextTest;

namespace {

TEST(GlyphAtlas, ASecondLayoutOfTheSameTextRasterisesNothing) {
  auto face = DefaultFace();
  GlyphAtlas atlas;
  TextSettings s;
  s.text = "The quick brown fox";
  s.rect = {0, 0, 400, 100};
  s.fontSize = 18;
  TextMesh first = TextLayout::Layout(s, *face, atlas);
  // Both counters are read between the two layouts, so any work done by the second one shows up as
  // a difference.
  const uint64_t rasterized = atlas.glyphsRasterized(), version = atlas.version();
  EXPECT_GT(rasterized, 0u);
  EXPECT_GT(version, 0u);

  TextMesh second = TextLayout::Layout(s, *face, atlas);
  EXPECT_EQ(atlas.glyphsRasterized(), rasterized);
  EXPECT_EQ(atlas.version(), version) << "no pixels changed";
  ASSERT_EQ(second.quads.size(), first.quads.size());
  for (size_t i = 0; i < first.quads.size(); ++i) EXPECT_EQ(second.quads[i].uvTopRight, first.quads[i].uvTopRight);

  s.text = "jumps";  // new letters at the same size
  TextLayout::Layout(s, *face, atlas);
  EXPECT_GT(atlas.glyphsRasterized(), rasterized);
  EXPECT_GT(atlas.version(), version);

  const uint64_t before = atlas.glyphsRasterized();
  s.fontSize = 30;  // a size is a glyph of its own
  s.text = "The";
  TextLayout::Layout(s, *face, atlas);
  // T, h and e were already drawn at size 18, so exactly three new glyphs mean that size is part
  // of what identifies a glyph.
  EXPECT_EQ(atlas.glyphsRasterized(), before + 3);
}

TEST(GlyphAtlas, ItGrowsKeepingPixelsAndStaysWithinItsBound) {
  auto face = DefaultFace();
  GlyphAtlas atlas;
  const AtlasGlyph first = atlas.Get(*face, 64, 36);
  // An empty glyph would have no pixels, and the comparison after growth would then pass without
  // testing anything.
  ASSERT_GT(first.width, 0);
  std::vector<uint8_t> ink;
  for (int row = 0; row < first.height; ++row)
    for (int col = 0; col < first.width; ++col)
      ink.push_back(atlas.pixels()[size_t(first.y + row) * atlas.width() + first.x + col]);

  const uint64_t generation = atlas.generation();
  std::vector<AtlasGlyph> placed{first};
  // With the first glyph this makes 101, enough to outgrow the initial area.
  for (uint32_t g = 37; g < 137; ++g) placed.push_back(atlas.Get(*face, 64, g));
  EXPECT_GT(atlas.width() * atlas.height(), GlyphAtlas::kInitialSize * GlyphAtlas::kInitialSize);
  EXPECT_GT(atlas.generation(), generation) << "UVs changed with the size";
  EXPECT_EQ(atlas.pixels().size(), size_t(atlas.width()) * atlas.height());

  // Read again with the current atlas.width(), because growth may change the row length and so the
  // index of a pixel, while the glyph's own x and y must still hold.
  std::vector<uint8_t> after;
  for (int row = 0; row < first.height; ++row)
    for (int col = 0; col < first.width; ++col)
      after.push_back(atlas.pixels()[size_t(first.y + row) * atlas.width() + first.x + col]);
  EXPECT_EQ(after, ink);

  // No two glyphs share a pixel.
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const AtlasGlyph &a = placed[i], &b = placed[j];
      // A glyph without width covers no pixels, so it cannot overlap another.
      if (!a.width || !b.width) continue;
      // The far edges are exclusive, hence <=: a glyph at x 0 with width 10 and one at x 10 touch
      // but share no pixel.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }

  // Filling it far past its largest size starts it over instead.
  for (uint32_t g = 0; g < 3000 && atlas.width() * atlas.height() < GlyphAtlas::kMaxSize * GlyphAtlas::kMaxSize; ++g)
    atlas.Get(*face, 200, g);
  // At its largest size the atlas can no longer grow, so a higher generation after the next 600
  // glyphs comes from starting over. Those glyphs have a size not used before, so none of them is
  // already stored.
  const uint64_t full = atlas.generation();
  for (uint32_t g = 0; g < 600; ++g) atlas.Get(*face, 256, 3000 + g);
  EXPECT_LE(atlas.width(), GlyphAtlas::kMaxSize);
  EXPECT_LE(atlas.height(), GlyphAtlas::kMaxSize);
  EXPECT_GT(atlas.generation(), full);
}

}  // namespace
