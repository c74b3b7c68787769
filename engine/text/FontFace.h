#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class Font;

// A glyph's coverage as FreeType renders it: rows top to bottom, one byte per pixel. left/top
// place the bitmap's top-left corner from the pen position on the baseline (y up).
struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<uint8_t> pixels;
};

// One glyph out of the shaper, in pixels.
struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float advance = 0;
  float xOffset = 0, yOffset = 0;
};

// Vertical metrics of a face at a pixel size, in pixels (y up, so descender is negative).
struct FaceMetrics {
  float ascender = 0;
  float descender = 0;
  float lineHeight = 0;  // baseline to baseline
};

// A TrueType/OpenType face, loaded by FreeType from a copy of its bytes that it owns, with a
// HarfBuzz face over the same bytes for shaping. Loading validates by Font::IsValidFont, the rule
// bundles decode font payloads by: bytes that are no TrueType or OpenType font (or a collection of
// them), cut-off files, faces FreeType cannot open, with no glyphs, no outlines, no character map
// or absurd design units are refused with the reason.
// A face is not thread-safe (each owns its own FreeType library).
class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // A face from font bytes; none with the reason in error when they do not make one.
  // Depends on nothing but the bytes.
  static std::shared_ptr<FontFace> Load(std::span<const uint8_t> bytes, std::string& error);
  // A face from a font file; none with the reason (naming the path) in error.
  static std::shared_ptr<FontFace> LoadFile(const std::string& path, std::string& error);
  // DejaVu Sans from the system, loaded once; none with an error naming the missing package.
  static std::shared_ptr<FontFace> Default(std::string& error);
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The face of a Font asset, made once per Font; for a none or unreadable font (logged once per
  // font) the default face. None only when the default face is missing too (logged).
  static std::shared_ptr<FontFace> ForFont(const std::shared_ptr<Font>& font);
  // The faces a text in font draws with, each once: the font's, then its fallbacks' (each
  // followed by its own fallbacks), then the default face, which catches what the content's
  // fonts lack (text typed or made at run time). Empty only when no face loads.
  static std::vector<std::shared_ptr<FontFace>> ChainForFont(const std::shared_ptr<Font>& font);

  // Unique in the process (never reused), so caches can key on it.
  uint64_t id() const { return id_; }
  std::string familyName() const;
  int glyphCount() const;
  int unitsPerEm() const;
  // Whether the character map gives the code point a glyph.
  bool HasCharacter(uint32_t codepoint) const;
  FaceMetrics Metrics(int pixelSize) const;
  // Renders one glyph at a pixel size; an empty bitmap for blank glyphs, for glyphs that do not
  // load and for ink far larger than the size (hostile outlines).
  GlyphBitmap Rasterize(uint32_t glyphIndex, int pixelSize);

  // Pixel sizes are clamped to this range for rendering and metrics.
  static constexpr int kMinPixelSize = 1;
  static constexpr int kMaxPixelSize = 256;
  static int ClampPixelSize(int pixelSize);

  // Shapes text[start, start + length) as one run of one script and direction, with the rest of
  // text as context. Clusters are indices into text; a right-to-left run comes in visual order.
  // scriptTag is an ISO 15924 tag as HarfBuzz takes it (0 lets HarfBuzz guess).
  std::vector<ShapedGlyph> Shape(std::span<const uint32_t> text, size_t start, size_t length, int pixelSize,
                                 bool rightToLeft, uint32_t scriptTag);

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  uint64_t id_;
};

}  // namespace Engine
