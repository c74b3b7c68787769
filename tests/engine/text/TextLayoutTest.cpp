/*
 * Tests how text becomes placed quads: shaping, line breaking, alignment, overflow, font fallback,
 * right-to-left order and best fit. Each test lays text out with the system's DejaVu Sans, in one
 * case backed by two fallback fonts, and examines the mesh through its counts, its preferred size
 * and the box around its quads. Y grows upwards, so the first line lies at the rectangle's yMax
 * and later lines below it. Expected widths are mostly measured with the layout itself, which
 * keeps the tests free of the font's exact numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixture.h"

using namespace Engine;
using namespace Engine::TextTest;

namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // Starts from the fixture's settings, so whatever has no argument here keeps the value it has
  // there.
  TextMesh Lay(std::string_view text, Rect rect, TextAnchor alignment = TextAnchor::UpperLeft, int size = 20) {
    TextSettings s = settings;
    s.text = text;
    s.rect = rect;
    s.alignment = alignment;
    s.fontSize = size;
    return TextLayout::Layout(s, *face, atlas);
  }
  // Ink quads per line of a top-aligned text, by line number (an ink top lies within the line's ascent).
  std::map<int, int> QuadsByLine(const TextMesh& mesh, const Rect& rect, int size) const {
    const float pitch = face->Metrics(size).lineHeight;
    std::map<int, int> lines;
    for (const TextQuad& q : mesh.quads) ++lines[int(std::floor((rect.yMax() - q.positionMax.y) / pitch))];
    return lines;
  }

  std::shared_ptr<FontFace> face = DefaultFace();
  GlyphAtlas atlas;
  TextSettings settings;
};

TEST_F(TextLayoutTest, ShapingChangesTheGlyphCount) {
  // In "office" the three letters ffi become one glyph, so six letters leave four glyphs: o, ffi,
  // c and e.
  struct Case {
    const char* text;
    int codePoints;
    int glyphs;
  } cases[] = {
      {"abc", 3, 3},       {"e\xCC\x81", 2, 1},         // e and a combining acute compose to one glyph
      {"q\xCC\x81", 2, 2},                              // q has no composition: the mark stays a glyph of its own
      {"ffi", 3, 1},                                    // the ligature
      {"office", 6, 4},    {"\xD9\x84\xD8\xA7", 2, 1},  // lam and alef join, shaped right to left as Arabic
  };
  for (const Case& c : cases) {
    TextMesh mesh = Lay(c.text, {0, 0, 500, 100});
    EXPECT_EQ(mesh.glyphCount, c.glyphs) << c.text;
  }
}

TEST_F(TextLayoutTest, WrappingBreaksAtSpacesWithinTheWidth) {
  // Both texts are measured in a rectangle wide enough for a single line. Halfway between the two
  // widths there is room for two words but not for three, whatever the font's metrics are.
  const float one = Lay("alpha beta", {0, 0, 1000, 100}).preferredWidth;
  const float two = Lay("alpha beta gamma", {0, 0, 1000, 100}).preferredWidth;
  ASSERT_GT(two, one);
  // Room for "alpha beta" and not for the third word.
  const Rect rect{0, 0, (one + two) / 2, 200};
  TextMesh mesh = Lay("alpha beta gamma", rect);
  EXPECT_EQ(mesh.lineCount, 2);
  // The preferred width is that of the text without wrapping, so it equals the one-line measure
  // although the mesh has two lines.
  EXPECT_FLOAT_EQ(mesh.preferredWidth, two);
  auto lines = QuadsByLine(mesh, rect, 20);
  ASSERT_EQ(lines.size(), 2u);
  // Five letters and four make nine quads, as the space between the words has no ink.
  EXPECT_EQ(lines[0], 9) << "alpha and beta on the first line";
  EXPECT_EQ(lines[1], 5) << "gamma whole on the second";
  EXPECT_LE(InkBounds(mesh).xMax(), rect.xMax());

  TextMesh overflow;
  {
    TextSettings s = settings;
    s.text = "alpha beta gamma";
    s.rect = rect;
    s.fontSize = 20;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    overflow = TextLayout::Layout(s, *face, atlas);
  }
  EXPECT_EQ(overflow.lineCount, 1);
  EXPECT_GT(InkBounds(overflow).xMax(), rect.xMax());
}

TEST_F(TextLayoutTest, WordsWiderThanALineAndCjkBreakBetweenCharacters) {
  // Neither text contains a space, so breaking at spaces alone would leave one line. Only a least
  // number of lines is given, because the exact breaks depend on the glyph widths.
  struct Case {
    const char* text;
    float width;
    int minLines;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz", 60, 4},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87", 45, 3},
  };
  for (const Case& c : cases) {
    const Rect rect{0, 0, c.width, 1000};
    TextMesh mesh = Lay(c.text, rect);
    EXPECT_GE(mesh.lineCount, c.minLines) << c.text;
    EXPECT_LE(InkBounds(mesh).xMax(), rect.xMax()) << c.text;
    EXPECT_GE(InkBounds(mesh).xMin(), rect.xMin()) << c.text;
  }
  // A character wider than the line still shows, alone on its line.
  TextMesh narrow = Lay("WW", {0, 0, 1, 1000});
  // The line is one unit wide and no W fits. Each line must take at least one character all the
  // same, or breaking would make no progress.
  EXPECT_EQ(narrow.lineCount, 2);
  EXPECT_EQ(narrow.quads.size(), 2u);
}

TEST_F(TextLayoutTest, EachAlignmentPlacesTheInkInItsPartOfTheRectangle) {
  const Rect rect{-100, -50, 200, 100};  // local coordinates around a centred pivot
  const float size = 20;
  enum H { L, C, R };
  enum V { U, M, D };
  struct Case {
    TextAnchor anchor;
    H h;
    V v;
  } cases[] = {
      {TextAnchor::UpperLeft, L, U},  {TextAnchor::UpperCenter, C, U},  {TextAnchor::UpperRight, R, U},
      {TextAnchor::MiddleLeft, L, M}, {TextAnchor::MiddleCenter, C, M}, {TextAnchor::MiddleRight, R, M},
      {TextAnchor::LowerLeft, L, D},  {TextAnchor::LowerCenter, C, D},  {TextAnchor::LowerRight, R, D},
  };
  for (const Case& c : cases) {
    const Rect ink = InkBounds(Lay("Hxh", rect, c.anchor, int(size)));
    const auto name = static_cast<int>(c.anchor);
    EXPECT_GE(ink.xMin(), rect.xMin()) << name;
    EXPECT_LE(ink.xMax(), rect.xMax()) << name;
    EXPECT_GE(ink.yMin(), rect.yMin()) << name;
    EXPECT_LE(ink.yMax(), rect.yMax()) << name;
    if (c.h == L) {
      // The ink starts a little inside the line because of the glyph's side bearing, so a small
      // gap is allowed instead of equality.
      EXPECT_LT(ink.xMin() - rect.xMin(), 4) << name;
    }
    if (c.h == C) {
      EXPECT_NEAR(ink.center().x, rect.center().x, 2) << name;
    }
    if (c.h == R) {
      EXPECT_LT(rect.xMax() - ink.xMax(), 4) << name;
    }
    if (c.v == U) {
      // The gap is larger vertically, since a line's height also covers the space above the
      // capitals and below the baseline; at size 20 up to 8 units are allowed.
      EXPECT_LT(rect.yMax() - ink.yMax(), size * 0.4f) << name;
    }
    if (c.v == M) {
      // "Hxh" has no descender, so its ink sits above the middle of the line; at size 20 it may be
      // off by 5 units.
      EXPECT_NEAR(ink.center().y, rect.center().y, size * 0.25f) << name;
    }
    if (c.v == D) {
      EXPECT_LT(ink.yMin() - rect.yMin(), size * 0.4f) << name;
    }
  }
}

TEST_F(TextLayoutTest, LineSpacingAndVerticalOverflowDecideTheLinesShown) {
  const char* text = "one\ntwo\nthree\nfour\nfive";
  const float pitch = face->Metrics(20).lineHeight;
  TextSettings s;
  s.text = text;
  s.fontSize = 20;
  // The third line would stick out by half, and truncation drops it whole, which leaves two.
  s.rect = {0, 0, 300, 2.5f * pitch};
  TextMesh truncated = TextLayout::Layout(s, *face, atlas);
  EXPECT_EQ(truncated.lineCount, 2);
  EXPECT_GE(InkBounds(truncated).yMin(), s.rect.yMin());
  // The preferred height covers all five lines although two are shown: four pitches from the first
  // baseline to the last, plus the ascent above and the descent below, the descender being
  // negative.
  EXPECT_NEAR(truncated.preferredHeight, 4 * pitch + face->Metrics(20).ascender - face->Metrics(20).descender, 0.01);

  s.verticalOverflow = VerticalWrapMode::Overflow;
  TextMesh all = TextLayout::Layout(s, *face, atlas);
  EXPECT_EQ(all.lineCount, 5);
  EXPECT_LT(InkBounds(all).yMin(), s.rect.yMin());

  // The first line's ink tops and the last line's bottoms move apart as the spacing grows.
  s.lineSpacing = 2;
  TextMesh spaced = TextLayout::Layout(s, *face, atlas);
  EXPECT_NEAR(InkBounds(all).yMax(), InkBounds(spaced).yMax(), 1);
  // Doubling the spacing lowers each line by one pitch for every line above it. The fifth has four
  // above it, so its bottom drops by 4 * pitch while the first line stays where it was.
  EXPECT_NEAR(InkBounds(all).yMin() - InkBounds(spaced).yMin(), 4 * pitch, 2);
}

TEST_F(TextLayoutTest, AnyBytesLayOutWithoutHarm) {
  struct Case {
    // A std::string, since one row has a zero byte in the middle, where a plain C string would
    // end.
    std::string text;
    // Each byte that belongs to no valid character is expected as a glyph of its own. In the last
    // row three letters, the tab and four letters make 8, so the tab keeps a glyph and the line
    // end has none.
    int glyphs;
  } cases[] = {
      {"", 0},
      {"\xFF", 1},
      {"a\x80z", 3},
      {"\xC3", 1},                  // cut off
      {"\xE4\xB8", 2},              // cut off, two stray bytes
      {"\xC0\xAF", 2},              // overlong
      {"\xED\xA0\x80", 3},          // a surrogate
      {"\xF4\x90\x80\x80", 4},      // past U+10FFFF
      {std::string("a\0b", 3), 2},  // control characters are dropped
      {"tab\there\r\n", 8},
  };
  // Even a rectangle without a usable position or size must give finite quads. Vertical overflow
  // keeps the lines from being dropped for not fitting the NaN height, which would leave the loop
  // nothing to check.
  TextSettings nan;
  nan.text = "nan";
  nan.rect = {std::nanf(""), 0, std::numeric_limits<float>::infinity(), std::nanf("")};
  nan.verticalOverflow = VerticalWrapMode::Overflow;
  for (const TextQuad& q : TextLayout::Layout(nan, *face, atlas).quads)
    EXPECT_TRUE(std::isfinite(q.positionMin.x) && std::isfinite(q.positionMax.y));
  for (const Case& c : cases) {
    TextMesh mesh = Lay(c.text, {0, 0, 300, 100});
    EXPECT_EQ(mesh.glyphCount, c.glyphs) << testing::PrintToString(c.text);
  }
}

TEST_F(TextLayoutTest, CharactersTheFontLacksDrawAsItsMissingGlyphBox) {
  TextMesh mesh = Lay("\xE4\xB8\xAD\xE6\x96\x87", {0, 0, 300, 100});
  EXPECT_EQ(mesh.glyphCount, 2);
  // The glyph count alone would also pass if the missing characters were laid out but drew
  // nothing.
  EXPECT_EQ(mesh.quads.size(), 2u) << "the box has ink";
}

TEST_F(TextLayoutTest, QuadsSampleTheirGlyphsInTheAtlas) {
  TextMesh mesh = Lay("I", {0, 0, 100, 100}, TextAnchor::UpperLeft, 40);
  ASSERT_EQ(mesh.quads.size(), 1u);
  const TextQuad& q = mesh.quads[0];
  // The lookup below uses the atlas's present size and pixels, which fit the mesh's UVs only while
  // the generation they were made for is current.
  EXPECT_EQ(mesh.atlasGeneration, atlas.generation());
  EXPECT_GT(q.uvBottomLeft.y, q.uvTopRight.y) << "v counts down from the atlas's first row";
  // The middle of a capital I is solid ink.
  const float u = (q.uvBottomLeft.x + q.uvTopRight.x) / 2, v = (q.uvBottomLeft.y + q.uvTopRight.y) / 2;
  // UVs are fractions of the atlas, so multiplying by its size gives the pixel: u = 0.25 in an
  // atlas 256 wide is column 64. The pixels lie row by row, one value each.
  const int x = int(u * atlas.width()), y = int(v * atlas.height());
  EXPECT_GT(atlas.pixels()[size_t(y) * atlas.width() + x], 200);
  EXPECT_EQ(q.color, Color::white());
}

TEST_F(TextLayoutTest, ScaledTextIsRasterisedAtTheSizeItShowsAt) {
  const Rect rect{-50, -20, 100, 40};
  TextSettings s;
  s.text = "Il";
  s.rect = rect;
  s.fontSize = 20;
  s.alignment = TextAnchor::MiddleCenter;
  const TextMesh plain = TextLayout::Layout(s, *face, atlas);
  // Only the raster resolution doubles. Font size and rectangle stay in local units, so both
  // meshes should cover nearly the same place.
  s.pixelsPerUnit = 2;
  const TextMesh sharp = TextLayout::Layout(s, *face, atlas);
  ASSERT_EQ(sharp.quads.size(), plain.quads.size());
  const Rect a = InkBounds(plain), b = InkBounds(sharp);
  EXPECT_NEAR(a.center().x, b.center().x, 1);
  EXPECT_NEAR(a.height, b.height, 1.5f) << "the same size in local units";
  EXPECT_NEAR(plain.preferredWidth, sharp.preferredWidth, 1);
  for (const TextQuad& q : sharp.quads) {
    // The difference in v times the atlas height is the glyph's height in atlas pixels; a quad 15
    // units high must cover 30 of them.
    const float pixels = (q.uvBottomLeft.y - q.uvTopRight.y) * atlas.height();
    EXPECT_FLOAT_EQ(pixels, 2 * (q.positionMax.y - q.positionMin.y)) << "two atlas pixels per unit";
  }
}

}  // namespace

namespace {

// The atlas place (its UVs) of each quad of a mesh, left to right.
std::vector<std::pair<float, float>> QuadUVs(const TextMesh& mesh) {
  // Sorts a copy, so the result does not depend on the order of the mesh's quads. Each pair is the
  // left and top edge of the glyph's place in the atlas. Two layouts with equal pairs therefore
  // drew the same glyph of the same face, provided the atlas did not change in between.
  std::vector<TextQuad> quads = mesh.quads;
  std::sort(quads.begin(), quads.end(),
            [](const TextQuad& a, const TextQuad& b) { return a.positionMin.x < b.positionMin.x; });
  std::vector<std::pair<float, float>> uvs;
  for (const TextQuad& q : quads) uvs.emplace_back(q.uvBottomLeft.x, q.uvTopRight.y);
  return uvs;
}

TEST_F(TextLayoutTest, EachCharacterTakesTheFirstFaceOfTheChainThatHasIt) {
  auto cjk = LoadFace(kCjkFontPath), symbol = LoadFace(kSymbolFontPath);
  ASSERT_TRUE(cjk && symbol);
  // The chain holds plain pointers; the shared handles above keep the faces alive until the test
  // ends.
  FontFace* const chain[] = {face.get(), cjk.get(), symbol.get()};
  auto lay = [&](std::span<FontFace* const> faces, std::string_view text) {
    TextSettings s;
    s.text = text;
    s.rect = {0, 0, 400, 60};
    s.fontSize = 24;
    return TextLayout::Layout(s, faces, atlas);
  };
  // Lays the text out with one face alone, passing the parameter itself as a chain of one. at(0)
  // throws if nothing was drawn instead of reading past the end.
  auto only = [&](FontFace* f, std::string_view text) { return QuadUVs(lay(std::span(&f, 1), text)).at(0); };
  // A (DejaVu), 漢 (Droid), U+1F389 (Symbola), U+1F600 (DejaVu has it, and comes first), U+10FFFD (no
  // face has it: DejaVu's box).
  const TextMesh mesh = lay(chain, "A\xE6\xBC\xA2\xF0\x9F\x8E\x89\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD");
  EXPECT_EQ(mesh.glyphCount, 5);
  // These layouts follow the mixed one and use the same atlas and size, so they should find their
  // glyphs already in place and the UVs can be compared exactly.
  const std::vector<std::pair<float, float>> expected = {
      only(face.get(), "A"), only(cjk.get(), "\xE6\xBC\xA2"), only(symbol.get(), "\xF0\x9F\x8E\x89"),
      only(face.get(), "\xF0\x9F\x98\x80"), only(face.get(), "\xF4\x8F\xBF\xBD")};
  EXPECT_EQ(QuadUVs(mesh), expected);
  EXPECT_NE(expected[1], expected[4]) << "the CJK glyph is no box";
  EXPECT_NE(expected[2], expected[4]) << "nor is the emoji";
  EXPECT_NE(expected[3], expected[4]);
}

TEST_F(TextLayoutTest, EachLineShowsRightToLeftTextInVisualOrder) {
  // Each text beside its visual order forced left to right (LRO ... PDF): same glyphs, same places.
  struct Case {
    // The first two rows begin with a Hebrew letter, which makes the whole line run right to left.
    // The third begins with a Latin letter and runs left to right, with only the part after abc
    // turned round.
    const char* text;
    const char* visual;
  } cases[] = {
      {"\xD7\x90\xD7\x91 13 \xD7\x92\xD7\x93", "\xD7\x93\xD7\x92 13 \xD7\x91\xD7\x90"},    // digits keep their order
      {"\xD7\x90\xD7\x91 abc \xD7\x92\xD7\x93", "\xD7\x93\xD7\x92 abc \xD7\x91\xD7\x90"},  // words move, spaces stay
      {"abc \xD7\x90\xD7\x91 12", "abc 12 \xD7\x91\xD7\x90"},  // in a left-to-right line the number joins the Hebrew
  };
  for (const Case& c : cases) {
    const TextMesh mesh = Lay(c.text, {0, 0, 400, 40});
    // LRO, U+202D, makes everything up to PDF, U+202C, run left to right in stored order, so the
    // text shows as it is written here. The two control characters must draw nothing themselves,
    // or the quad counts would differ.
    const TextMesh visual = Lay(std::string("\xE2\x80\xAD") + c.visual + "\xE2\x80\xAC", {0, 0, 400, 40});
    ASSERT_EQ(mesh.quads.size(), visual.quads.size()) << c.text;
    // The quads are paired by index without sorting, so the mesh also has to list them in visual
    // order.
    for (size_t i = 0; i < mesh.quads.size(); ++i) {
      EXPECT_EQ(mesh.quads[i].positionMin, visual.quads[i].positionMin) << c.text << " glyph " << i;
      EXPECT_EQ(mesh.quads[i].uvBottomLeft, visual.quads[i].uvBottomLeft) << c.text << " glyph " << i;
    }
  }
}

TEST_F(TextLayoutTest, LinesBreakAtUnicodeBreakOpportunitiesAndWordsAtGraphemes) {
  auto width = [&](std::string_view text) { return Lay(text, {0, 0, 1000, 100}).preferredWidth; };
  // Each width is measured so that the wanted first line fits and the whole text does not. The
  // quad counts follow the letters: Bildschirmfoto has 14 and gespeichert 11, and "well-" has 5
  // with its hyphen.
  struct Case {
    const char* text;
    float width;
    std::vector<int> quadsPerLine;
  } cases[] = {
      {"Bildschirmfoto gespeichert", width("Bildschirmfoto") + 2, {14, 11}},
      {"well-known", std::max(width("well-"), width("known")) + 1, {5, 5}},  // after a hyphen
      // Not before the ideographic full stop: it goes down with the character before it.
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE3\x80\x82", width("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2") + 1, {2, 2}},
  };
  for (const Case& c : cases) {
    const Rect rect{0, 0, c.width, 1000};
    std::vector<int> lines;
    for (const auto& [line, quads] : QuadsByLine(Lay(c.text, rect), rect, 20)) lines.push_back(quads);
    EXPECT_EQ(lines, c.quadsPerLine) << c.text;
  }
  // A word wider than the line breaks between graphemes: q and its combining mark stay together.
  const Rect narrow{0, 0, width("q\xCC\x81q\xCC\x81") + 1, 1000};
  // Five graphemes of two quads each, with room for two in a line, make lines of 4, 4 and 2 quads.
  // An odd count would mean that a mark had been parted from its q.
  const TextMesh word = Lay("q\xCC\x81q\xCC\x81q\xCC\x81q\xCC\x81q\xCC\x81", narrow);
  EXPECT_EQ(word.lineCount, 3);
  for (const auto& [line, quads] : QuadsByLine(word, narrow, 20)) EXPECT_EQ(quads % 2, 0) << "line " << line;
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeAtWhichNoWordBreaks) {
  auto fit = [&](std::string_view text, Rect rect, int min, int max) {
    TextSettings s;
    s.text = text;
    s.rect = rect;
    s.fontSize = 99;  // ignored
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = min;
    s.resizeTextMaxSize = max;
    return TextLayout::Layout(s, *face, atlas);
  };
  const Rect button{0, 0, 110, 40};
  const TextMesh word = fit("Bildschirmfoto", button, 10, 34);
  EXPECT_EQ(word.lineCount, 1);
  EXPECT_LT(word.fontSize, 34);
  EXPECT_LE(InkBounds(word).xMax(), button.xMax());
  EXPECT_GT(Lay("Bildschirmfoto", {0, 0, 1000, 100}, TextAnchor::UpperLeft, word.fontSize + 1).preferredWidth, 110)
      << "one size more would not fit";

  EXPECT_EQ(fit("Hi", button, 10, 34).fontSize, 34) << "room to spare: the largest size";
  // As wide as the button but 70 high, which has room for two lines at size 26, so nothing forces
  // a smaller size.
  const TextMesh twoWords = fit("Musik spielen", {0, 0, 110, 70}, 10, 26);
  EXPECT_EQ(twoWords.lineCount, 2) << "breaking between words is no reason to shrink";
  EXPECT_EQ(twoWords.fontSize, 26);
  // The smallest size is now above the one at which the word fits, so the search ends at 30 and
  // the word has to break.
  const TextMesh mustBreak = fit("Bildschirmfoto", button, 30, 34);
  EXPECT_EQ(mustBreak.fontSize, 30) << "the smallest size allowed";
  // The button is only 40 high, too low for two lines at size 30, so lineCount could miss the
  // second line. The preferred height includes lines that are not shown.
  EXPECT_GT(mustBreak.preferredHeight, face->Metrics(30).lineHeight) << "and only then the word breaks";
}

}  // namespace
