/*
 * Turns a description of outlines, characters and an optional ligature into the bytes of a
 * TrueType font, and provides the small font used for the seeds. WriteTrueType serialises the
 * glyphs first, since their offsets, extents and maxima feed the later tables; it then builds each
 * table in its own buffer and finally writes the directory, the padded data and the whole-file
 * checksum. Numbers are appended big-endian by a few small helpers. The glyph headers, side
 * bearings and font-wide box all come from GlyphBox and so agree with each other. Characters,
 * composite parts and the ligature name glyphs by index, so these must change together.
 */
#include "fuzz/seeds/TrueTypeWriter.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace FuzzSeeds {

namespace {

using Bytes = std::vector<uint8_t>;

void U8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
void U16(Bytes& b, unsigned v) {
  U8(b, (v >> 8) & 0xFF);
  U8(b, v & 0xFF);
}
// Negative numbers are stored as two's complement: -1 becomes 0xFFFF and -100 becomes 0xFF9C.
void I16(Bytes& b, int v) { U16(b, static_cast<unsigned>(v) & 0xFFFF); }
void U32(Bytes& b, uint32_t v) {
  U16(b, v >> 16);
  U16(b, v & 0xFFFF);
}
// Copies exactly four characters without a terminator, so the tag must have at least four.
void Tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
// Overwrites bytes that are already there, unlike the appending helpers; `at + 1` must lie inside
// the buffer.
void SetU16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void SetU32(Bytes& b, size_t at, uint32_t v) {
  SetU16(b, at, v >> 16);
  SetU16(b, at + 2, v & 0xFFFF);
}

// Adds up big-endian 32-bit words, wrapping at 2^32. Missing bytes at the end count as zero, so 00
// 00 00 01 02 gives 1 + 0x02000000. A table thus has the same sum before and after it is padded in
// the file.
uint32_t Checksum(const Bytes& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < b.size() ? b[i + k] : 0);
    sum += word;
  }
  return sum;
}

// `empty` tells a box without points from one holding only the origin. Without it the initial
// zeros would stretch every box to include (0, 0).
struct Box {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;
  void Add(int x, int y) {
    if (empty) {
      xMin = xMax = x;
      yMin = yMax = y;
      empty = false;
    }
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
  }
  void Add(const Box& o) {
    if (o.empty) return;
    Add(o.xMin, o.yMin);
    Add(o.xMax, o.yMax);
  }
};

// The box of all points, off-curve ones included, with parts followed recursively. An unknown
// index gives an empty box, and the depth limit ends the recursion for a glyph that contains
// itself.
Box GlyphBox(const TrueTypeFont& font, uint16_t index, int depth = 0) {
  Box box;
  if (index >= font.glyphs.size() || depth > 4) return box;
  const TrueTypeGlyph& g = font.glyphs[index];
  for (const auto& contour : g.contours)
    for (const OutlinePoint& p : contour) box.Add(p.x, p.y);
  for (const GlyphPart& part : g.parts) {
    Box inner = GlyphBox(font, part.glyph, depth + 1);
    if (inner.empty) continue;
    // A part is scaled first and moved afterwards. The seed font's half-size "o" spans x from 40
    // to 520, so at an offset of 600 it covers 620 to 860.
    box.Add(static_cast<int>(std::lround(inner.xMin * part.scale)) + part.dx,
            static_cast<int>(std::lround(inner.yMin * part.scale)) + part.dy);
    box.Add(static_cast<int>(std::lround(inner.xMax * part.scale)) + part.dx,
            static_cast<int>(std::lround(inner.yMax * part.scale)) + part.dy);
  }
  return box;
}

Bytes GlyphData(const TrueTypeFont& font, uint16_t index) {
  const TrueTypeGlyph& g = font.glyphs[index];
  Bytes b;
  const Box box = GlyphBox(font, index);
  if (box.empty) return b;  // a blank glyph has no data at all
  // A contour count of -1 marks a glyph made of parts.
  I16(b, g.parts.empty() ? static_cast<int>(g.contours.size()) : -1);
  I16(b, box.xMin);
  I16(b, box.yMin);
  I16(b, box.xMax);
  I16(b, box.yMax);
  if (!g.parts.empty()) {
    for (size_t i = 0; i < g.parts.size(); ++i) {
      const GlyphPart& part = g.parts[i];
      unsigned flags = 0x0001 /* words */ | 0x0002 /* x, y offsets */;
      // The reader knows only from this flag that another part follows, so the last part must not
      // have it.
      if (i + 1 < g.parts.size()) flags |= 0x0020;  // more components
      if (part.scale != 1) flags |= 0x0008;         // a scale
      U16(b, flags);
      U16(b, part.glyph);
      I16(b, part.dx);
      I16(b, part.dy);
      // Fixed point with 14 fraction bits: 0.5 is stored as 8192. The format holds scales from -2
      // to just under 2.
      if (part.scale != 1) I16(b, static_cast<int>(std::lround(part.scale * 16384)));  // F2Dot14
    }
  } else {
    // Each contour is given by the index of its last point, hence the start at -1: two contours of
    // four points give 3 and 7.
    int end = -1;
    for (const auto& contour : g.contours) {
      end += static_cast<int>(contour.size());
      U16(b, static_cast<unsigned>(end));
    }
    U16(b, 0);  // no instructions
    // Every point has a flag and two 16-bit deltas; the mixes of short forms are the fuzzer's to find.
    for (const auto& contour : g.contours)
      for (const OutlinePoint& p : contour) U8(b, p.onCurve ? 1 : 0);
    // Coordinates are differences from the previous point and run on across contours without a
    // reset. All x values come before all y values. A rectangle from x = 80 to 150 gives 80, 0,
    // 70, 0.
    int last = 0;
    for (const auto& contour : g.contours)
      for (const OutlinePoint& p : contour) {
        I16(b, p.x - last);
        last = p.x;
      }
    last = 0;
    for (const auto& contour : g.contours)
      for (const OutlinePoint& p : contour) {
        I16(b, p.y - last);
        last = p.y;
      }
  }
  while (b.size() % 4) U8(b, 0);
  return b;
}

// Maps characters to glyphs with one segment per character. The map must be sorted by code, as
// Cmap does. Codes from 0xFFFF up are left out, since the format has 16-bit codes and the last one
// is taken by the closing segment.
Bytes Format4(const std::vector<std::pair<uint32_t, uint16_t>>& map) {
  std::vector<std::pair<uint32_t, uint16_t>> segments;
  for (const auto& entry : map)
    if (entry.first < 0xFFFF) segments.push_back(entry);
  segments.push_back({0xFFFF, 0});  // the closing segment every format 4 map ends with
  const unsigned count = static_cast<unsigned>(segments.size());
  // Finds the largest power of two not above the count, for the reader's binary search. The seed
  // font's 7 characters make 8 segments, so power is 8 and log is 3.
  unsigned power = 1, log = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log;
  }
  Bytes b;
  U16(b, 4);
  // 16 bytes of fixed fields plus four 16-bit arrays with one entry per segment: 80 bytes for 8
  // segments.
  U16(b, 16 + 8 * count);
  U16(b, 0);  // language
  U16(b, 2 * count);
  U16(b, 2 * power);
  U16(b, log);
  U16(b, 2 * count - 2 * power);
  for (const auto& s : segments) U16(b, s.first);
  // A reserved word that the format puts between the end codes and the start codes; both arrays
  // are equal because each segment is a single character.
  U16(b, 0);
  for (const auto& s : segments) U16(b, s.first);
  // The glyph is code plus delta, modulo 65536. The space, 32, maps to glyph 1 with 0xFFE1, as 32
  // + 65505 = 65537. The closing segment's 1 turns 0xFFFF into glyph 0.
  for (const auto& s : segments) U16(b, s.first == 0xFFFF ? 1 : (s.second - s.first) & 0xFFFF);
  // A zero range offset tells the reader to use the delta alone, without a glyph array.
  for (size_t i = 0; i < segments.size(); ++i) U16(b, 0);
  return b;
}

// Has 32-bit codes, so it keeps the characters Format4 drops. Each is a group of its own with
// equal start and end; the groups must be in ascending order.
Bytes Format12(const std::vector<std::pair<uint32_t, uint16_t>>& map) {
  Bytes b;
  U16(b, 12);
  U16(b, 0);
  U32(b, static_cast<uint32_t>(16 + 12 * map.size()));
  U32(b, 0);  // language
  U32(b, static_cast<uint32_t>(map.size()));
  for (const auto& [code, glyph] : map) {
    U32(b, code);
    U32(b, code);
    U32(b, glyph);
  }
  return b;
}

Bytes Cmap(const TrueTypeFont& font) {
  // A sorted copy: the caller may list characters in any order, but both formats are searched by
  // code.
  auto map = font.characters;
  std::sort(map.begin(), map.end());
  const Bytes bmp = Format4(map);
  const unsigned subtables = font.fullUnicodeMap ? 2 : 1;
  Bytes b;
  U16(b, 0);
  U16(b, subtables);
  // Offsets count from the start of this table: 4 header bytes and 8 per record, so 12 with one
  // map and 20 with two. The second map follows the first directly.
  const unsigned first = 4 + 8 * subtables;
  U16(b, 3);
  U16(b, 1);  // Windows, Unicode BMP
  U32(b, first);
  if (font.fullUnicodeMap) {
    U16(b, 3);
    U16(b, 10);  // Windows, full Unicode
    U32(b, static_cast<uint32_t>(first + bmp.size()));
  }
  b.insert(b.end(), bmp.begin(), bmp.end());
  if (font.fullUnicodeMap) {
    const Bytes full = Format12(map);
    b.insert(b.end(), full.begin(), full.end());
  }
  return b;
}

Bytes Name(const std::string& family) {
  const std::vector<std::pair<unsigned, std::string>> names = {
      {1, family}, {2, "Regular"}, {4, family + " Regular"}, {6, family + "-Regular"}};
  Bytes strings;
  Bytes b;
  U16(b, 0);
  U16(b, static_cast<unsigned>(names.size()));
  // The texts start after a 6-byte header and four 12-byte records, at 54.
  U16(b, static_cast<unsigned>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    U16(b, 3);
    U16(b, 1);
    U16(b, 0x409);  // English (US)
    U16(b, id);
    U16(b, static_cast<unsigned>(2 * text.size()));
    // The offset counts from the start of the text area and must be taken before the text is
    // appended. The length above is in bytes, two for each character.
    U16(b, static_cast<unsigned>(strings.size()));
    for (char c : text) U16(strings, static_cast<unsigned char>(c));  // UTF-16BE of ASCII
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return b;
}

Bytes Os2(const TrueTypeFont& font, unsigned firstChar, unsigned lastChar, unsigned averageWidth) {
  Bytes b;
  U16(b, 4);  // version
  I16(b, static_cast<int>(averageWidth));
  U16(b, 400);  // regular weight
  U16(b, 5);    // medium width
  U16(b, 0);    // embedding allowed
  const int em = font.unitsPerEm;
  // Sizes and offsets of subscript, superscript and strikeout, as fractions of the em.
  for (int v : {em / 2, em / 2, 0, em / 10, em / 2, em / 2, 0, em / 3, em / 20, em / 4}) I16(b, v);
  I16(b, 0);                              // family class
  for (int i = 0; i < 10; ++i) U8(b, 0);  // PANOSE
  U32(b, 1);                              // Basic Latin
  U32(b, 0);
  U32(b, 0);
  U32(b, 0);
  Tag(b, "VSTN");
  U16(b, 0x40);  // regular
  U16(b, firstChar);
  U16(b, lastChar);
  I16(b, font.ascender);
  I16(b, font.descender);
  I16(b, 0);
  U16(b, static_cast<unsigned>(font.ascender));
  // The descender is negative below the baseline, while this field wants the distance as a
  // positive number.
  U16(b, static_cast<unsigned>(-font.descender));
  U32(b, 1);  // Latin 1
  U32(b, 0);
  I16(b, em / 2);
  I16(b, em * 7 / 10);
  U16(b, 0);
  U16(b, 32);
  // The longest context a reader has to look at: the two glyphs of the ligature.
  U16(b, 2);
  return b;
}

// One DFLT script with one 'liga' feature whose lookup joins the pair into the ligature.
Bytes Gsub(const TrueTypeFont& font) {
  // All offsets are fixed numbers, each counted from the start of the structure it stands in.
  // Adding a record to one list moves everything after it, so the offsets below would have to be
  // worked out again.
  Bytes b;
  U16(b, 1);
  U16(b, 0);
  U16(b, 10);  // script list
  U16(b, 30);  // feature list
  U16(b, 44);  // lookup list
  // Script list at 10: one record, its script at 8 (18), the default language system at 4 (22).
  U16(b, 1);
  Tag(b, "DFLT");
  U16(b, 8);
  U16(b, 4);
  U16(b, 0);
  U16(b, 0);       // no lookup order
  U16(b, 0xFFFF);  // no required feature
  U16(b, 1);
  U16(b, 0);
  // Feature list at 30: one record, its feature at 8 (38).
  U16(b, 1);
  Tag(b, "liga");
  U16(b, 8);
  U16(b, 0);
  U16(b, 1);
  U16(b, 0);
  // Lookup list at 44: one lookup at 4 (48), type 4, its subtable at 8 (56).
  U16(b, 1);
  U16(b, 4);
  U16(b, 4);
  U16(b, 0);
  U16(b, 1);
  U16(b, 8);
  // Ligature substitution at 56: coverage at 8 (64), one set at 14 (70), its ligature at 4 (74).
  U16(b, 1);
  U16(b, 8);
  U16(b, 1);
  U16(b, 14);
  U16(b, 1);  // coverage: format 1, one glyph
  U16(b, 1);
  U16(b, font.ligatureOf.first);
  U16(b, 1);
  U16(b, 4);
  U16(b, font.ligature);
  // The component count includes the first glyph, but only the second is written here; the first
  // is already given by the coverage.
  U16(b, 2);
  U16(b, font.ligatureOf.second);
  return b;
}

}  // namespace

// Expects fewer than 65536 glyphs, as indices are 16-bit. A GSUB table is added only when the
// ligature's index is not 0.
std::vector<uint8_t> WriteTrueType(const TrueTypeFont& font) {
  const unsigned glyphCount = static_cast<unsigned>(font.glyphs.size());
  Bytes glyf, loca;
  Box all;
  unsigned maxPoints = 0, maxContours = 0, maxParts = 0, maxAdvance = 0, widthSum = 0;
  for (uint16_t i = 0; i < glyphCount; ++i) {
    // Noted before the glyph's data is added, so a blank glyph gets the same offset as the one
    // after it, which readers take as having no outline.
    U32(loca, static_cast<uint32_t>(glyf.size()));
    const Bytes data = GlyphData(font, i);
    glyf.insert(glyf.end(), data.begin(), data.end());
    const TrueTypeGlyph& g = font.glyphs[i];
    unsigned points = 0;
    for (const auto& c : g.contours) points += static_cast<unsigned>(c.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, static_cast<unsigned>(g.contours.size()));
    maxParts = std::max(maxParts, static_cast<unsigned>(g.parts.size()));
    maxAdvance = std::max<unsigned>(maxAdvance, g.advance);
    widthSum += g.advance;
    all.Add(GlyphBox(font, i));
  }
  // One entry more than there are glyphs: a glyph's length is the difference between its offset
  // and the next.
  U32(loca, static_cast<uint32_t>(glyf.size()));

  Bytes head;
  U32(head, 0x00010000);
  U32(head, 0x00010000);  // revision
  // Must stay zero until the very end, since both the table's checksum and that of the whole file
  // are computed with zero here.
  U32(head, 0);           // checksum adjustment, set at the end
  U32(head, 0x5F0F3CF5);
  U16(head, 0x000B);  // baseline and left side bearing at 0, integer scaling
  U16(head, font.unitsPerEm);
  for (int i = 0; i < 4; ++i) U32(head, 0);  // created, modified
  I16(head, all.xMin);
  I16(head, all.yMin);
  I16(head, all.xMax);
  I16(head, all.yMax);
  U16(head, 0);
  U16(head, 8);  // smallest readable size
  I16(head, 2);
  // Has to match the 32-bit entries written to loca above.
  I16(head, 1);  // long loca offsets
  I16(head, 0);

  Bytes hhea;
  U32(hhea, 0x00010000);
  I16(hhea, font.ascender);
  I16(hhea, font.descender);
  I16(hhea, 0);
  U16(hhea, maxAdvance);
  I16(hhea, all.xMin);
  I16(hhea, 0);
  I16(hhea, all.xMax);
  I16(hhea, 1);  // upright caret
  I16(hhea, 0);
  I16(hhea, 0);
  for (int i = 0; i < 4; ++i) I16(hhea, 0);
  I16(hhea, 0);
  // The number of full records in hmtx, which below has one for each glyph.
  U16(hhea, glyphCount);

  Bytes maxp;
  U32(maxp, 0x00010000);
  U16(maxp, glyphCount);
  U16(maxp, maxPoints);
  U16(maxp, maxContours);
  U16(maxp, maxParts ? maxPoints * 2 : 0);
  U16(maxp, maxParts ? maxContours * 2 : 0);
  U16(maxp, 2);  // zones
  for (int i = 0; i < 6; ++i) U16(maxp, 0);
  U16(maxp, maxParts);
  U16(maxp, maxParts ? 1 : 0);

  Bytes hmtx;
  for (uint16_t i = 0; i < glyphCount; ++i) {
    U16(hmtx, font.glyphs[i].advance);
    const Box box = GlyphBox(font, i);
    // The bearing equals the glyph's left edge, as the flags in head promise. It may be negative:
    // the acute accent's is -150.
    I16(hmtx, box.empty ? 0 : box.xMin);
  }

  Bytes post;
  U32(post, 0x00030000);  // no glyph names
  U32(post, 0);
  I16(post, -100);
  I16(post, 50);
  for (int i = 0; i < 5; ++i) U32(post, 0);

  // Starts from the opposite ends so that the first character sets both. The fields have 16 bits,
  // so 0x1F600 counts as 0xFFFF.
  unsigned firstChar = 0xFFFF, lastChar = 0;
  for (const auto& [code, glyph] : font.characters) {
    firstChar = std::min<unsigned>(firstChar, std::min<uint32_t>(code, 0xFFFF));
    lastChar = std::max<unsigned>(lastChar, std::min<uint32_t>(code, 0xFFFF));
  }

  std::map<std::string, Bytes> tables = {
      {"OS/2", Os2(font, firstChar, lastChar, glyphCount ? widthSum / glyphCount : 0)},
      {"cmap", Cmap(font)},
      {"glyf", glyf},
      {"head", head},
      {"hhea", hhea},
      {"hmtx", hmtx},
      {"loca", loca},
      {"maxp", maxp},
      {"name", Name(font.family)},
      {"post", post},
  };
  if (font.ligature) tables["GSUB"] = Gsub(font);

  // The directory lists tables by tag (std::map's order is the byte order tags sort in).
  const unsigned count = static_cast<unsigned>(tables.size());
  // The same search values as in Format4, in units of 16-byte records: 11 tables give 128, 3 and
  // 48.
  unsigned power = 1, log = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log;
  }
  Bytes file;
  U32(file, 0x00010000);
  U16(file, count);
  U16(file, 16 * power);
  U16(file, log);
  U16(file, 16 * count - 16 * power);
  // Data begins right after the 12-byte header and one 16-byte record per table, so at 188 for 11
  // tables.
  size_t offset = 12 + 16 * count;
  size_t headAt = 0;
  for (const auto& [tag, data] : tables) {
    Tag(file, tag.c_str());
    U32(file, Checksum(data));
    U32(file, static_cast<uint32_t>(offset));
    U32(file, static_cast<uint32_t>(data.size()));
    if (tag == "head") headAt = offset;
    // Rounds up to a multiple of four, 54 to 56, while the record keeps the true size. The loop
    // below must pad in the same way and go in the same order, or the offsets point to the wrong
    // place.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, data] : tables) {
    file.insert(file.end(), data.begin(), data.end());
    while (file.size() % 4) U8(file, 0);
  }
  // Chosen so that the finished file adds up to 0xB1B0AFBA; the subtraction wraps at 2^32. The
  // field lies 8 bytes into head.
  SetU32(file, headAt + 8, 0xB1B0AFBA - Checksum(file));
  return file;
}

namespace {
// With y pointing up, the default order runs clockwise and fills. The reverse order cuts a hole
// when drawn inside a clockwise outline.
std::vector<OutlinePoint> Rectangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, bool clockwise = true) {
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A ring of on-curve points with off-curve ones between them: quadratic arcs.
std::vector<OutlinePoint> Ring(int16_t cx, int16_t cy, int16_t r, bool clockwise) {
  std::vector<OutlinePoint> points;
  // Eight points 45 degrees apart, on the curve and off it in turn. With control points at 1.3 r
  // the middle of each arc lies at about 1.004 r, so the shape is close to a circle.
  for (int i = 0; i < 8; ++i) {
    const double a = (clockwise ? -1 : 1) * i * 3.14159265358979 / 4;
    const double d = i % 2 ? r * 1.3 : r;  // the control points sit outside the circle
    points.push_back({static_cast<int16_t>(cx + std::lround(d * std::cos(a))),
                      static_cast<int16_t>(cy + std::lround(d * std::sin(a))), i % 2 == 0});
  }
  return points;
}
}  // namespace

TrueTypeFont SeedFont(bool compositeLigature, bool fullUnicodeMap) {
  TrueTypeFont font;
  font.fullUnicodeMap = fullUnicodeMap;
  TrueTypeGlyph missing{{Rectangle(50, 0, 450, 700), Rectangle(100, 50, 400, 650, false)}, {}, 500};
  TrueTypeGlyph space{{}, {}, 250};
  TrueTypeGlyph f{{{{100, 0},
                    {100, 600},
                    {150, 720, false},
                    {350, 720},
                    {350, 660},
                    {220, 660},
                    {170, 650, false},
                    {170, 520},
                    {320, 520},
                    {320, 460},
                    {170, 460},
                    {170, 0}}},
                  {},
                  360};
  TrueTypeGlyph i{{Rectangle(80, 0, 150, 500), Rectangle(80, 600, 150, 680)}, {}, 230};
  TrueTypeGlyph o{{Ring(280, 250, 240, true), Ring(280, 250, 160, false)}, {}, 560};
  // No advance and an outline left of the origin, so the accent is drawn over the glyph before it.
  TrueTypeGlyph acute{{{{-150, 560}, {-60, 720}, {0, 720}, {-110, 560}}}, {}, 0};
  TrueTypeGlyph cjk{
      {Rectangle(60, -80, 940, 760), Rectangle(140, 0, 860, 680, false), Rectangle(300, 200, 700, 500)}, {}, 1000};
  // Either three parts, with the "o" at half size, or plain outlines: the contour of the "f" and a
  // bar. Both take the same slot, so the ligature rule works for either.
  TrueTypeGlyph ligature = compositeLigature ? TrueTypeGlyph{{}, {{2, 0, 0, 1}, {3, 300, 0, 1}, {4, 600, 0, 0.5f}}, 620}
                                             : TrueTypeGlyph{{f.contours[0], Rectangle(370, 0, 440, 500)}, {}, 520};
  // 0 missing, 1 space, 2 f, 3 i, 4 o, 5 acute, 6 CJK box, 7 the fi ligature.
  font.glyphs = {missing, space, f, i, o, acute, cjk, ligature};
  // Two characters share glyph 6, and their codes are not in ascending order; Cmap sorts them.
  font.characters = {{' ', 1}, {'f', 2}, {'i', 3}, {'o', 4}, {0x0301, 5}, {0x6F22, 6}, {0x5B57, 6}};
  // Lies beyond 16 bits, so only the Format12 map can hold it.
  if (fullUnicodeMap) font.characters.push_back({0x1F600, 4});
  font.ligature = 7;
  font.ligatureOf = {2, 3};
  return font;
}

}  // namespace FuzzSeeds
