#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FuzzSeeds {

// A point of a quadratic TrueType outline, in font units.
struct OutlinePoint {
  int16_t x = 0, y = 0;
  bool onCurve = true;
};

// A glyph placed inside a composite glyph, moved by (dx, dy) and scaled (1 keeps its size).
struct GlyphPart {
  uint16_t glyph = 0;
  int16_t dx = 0, dy = 0;
  float scale = 1;
};

// A simple glyph (contours) or, when parts is not empty, a composite one.
struct TrueTypeGlyph {
  std::vector<std::vector<OutlinePoint>> contours;
  std::vector<GlyphPart> parts;
  uint16_t advance = 0;
};

// What WriteTrueType writes. Glyph 0 is the missing-glyph box.
struct TrueTypeFont {
  std::string family = "Seed";
  uint16_t unitsPerEm = 1000;
  int16_t ascender = 800, descender = -200;
  std::vector<TrueTypeGlyph> glyphs;
  std::vector<std::pair<uint32_t, uint16_t>> characters;  // code point, glyph; in the BMP for format 4
  // A format 12 subtable beside the format 4 one, which may map past the BMP too.
  bool fullUnicodeMap = false;
  // A GSUB table substituting ligature for the glyph pair ligatureOf.
  uint16_t ligature = 0;
  std::pair<uint16_t, uint16_t> ligatureOf{};
};

// The font's file bytes: the tables head, hhea, maxp, OS/2, cmap, loca (long), glyf, hmtx,
// name, post and, when asked, GSUB; with checksums.
std::vector<uint8_t> WriteTrueType(const TrueTypeFont& font);

// A small font with ink for " fio" and U+0301 (a combining acute), U+6F22 and U+5B57 (CJK), and an
// "fi" ligature; a composite glyph for the ligature and a second cmap subtable on request.
TrueTypeFont SeedFont(bool compositeLigature, bool fullUnicodeMap);

}  // namespace FuzzSeeds
