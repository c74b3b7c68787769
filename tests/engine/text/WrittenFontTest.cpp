// The fuzz seeds' font writer makes fonts the loader takes and the renderer draws: the
// seeds reach shaping and rasterising, not only the loader's refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "fuzz/seeds/TrueTypeWriter.h"

using namespace Engine;

namespace {

int Ink(const GlyphBitmap& bitmap) {
  return static_cast<int>(std::count_if(bitmap.pixels.begin(), bitmap.pixels.end(), [](uint8_t p) { return p > 128; }));
}

TEST(WrittenFont, EveryVariantLoadsShapesTheLigatureAndDrawsInk) {
  for (bool composite : {false, true})
    for (bool fullMap : {false, true}) {
      SCOPED_TRACE(testing::Message() << "composite " << composite << ", full map " << fullMap);
      const std::vector<uint8_t> bytes = FuzzSeeds::WriteTrueType(FuzzSeeds::SeedFont(composite, fullMap));
      std::string error;
      auto face = FontFace::Load(bytes, error);
      ASSERT_TRUE(face) << error;
      EXPECT_EQ(face->familyName(), "Seed");
      EXPECT_EQ(face->glyphCount(), 8);
      EXPECT_EQ(face->unitsPerEm(), 1000);

      // Glyphs 4 (a ring of quadratic arcs) and 7 (the ligature, composite or not) have ink.
      for (uint32_t glyph : {4u, 7u}) EXPECT_GT(Ink(face->Rasterize(glyph, 40)), 40) << "glyph " << glyph;
      EXPECT_EQ(Ink(face->Rasterize(1, 40)), 0) << "the space is blank";

      const std::vector<uint32_t> text = {'o', 'f', 'i', 0x0301, 0x6F22, 0x1F600};
      auto glyphs = face->Shape(text, 0, text.size(), 20, false, 0);
      std::vector<uint32_t> ids;
      for (const ShapedGlyph& g : glyphs) ids.push_back(g.glyph);
      const uint32_t emoji = fullMap ? 4 : 0;  // only the format 12 map reaches past the BMP
      EXPECT_EQ(ids, (std::vector<uint32_t>{4, 7, 5, 6, emoji}));
      EXPECT_NEAR(glyphs[1].advance, composite ? 12.4f : 10.4f, 0.05f) << "the ligature's own advance";

      GlyphAtlas atlas;
      TextSettings s;
      s.text = "fi o \xE6\xBC\xA2";
      s.rect = {0, 0, 200, 50};
      s.fontSize = 24;
      const TextMesh mesh = TextLayout::Layout(s, *face, atlas);
      EXPECT_EQ(mesh.quads.size(), 3u);
    }
}

}  // namespace
