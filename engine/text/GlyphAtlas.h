#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

class FontFace;

// Where a glyph's ink lies in the atlas, and how it sits on the pen (pixels, y up).
struct AtlasGlyph {
  int x = 0, y = 0;           // top-left pixel in the atlas (row 0 is the first row of pixels())
  int width = 0, height = 0;  // zero for blank glyphs
  int left = 0, top = 0;      // bitmap top-left from the pen on the baseline
};

// One R8 texture of rasterised glyphs, keyed by (face, pixel size, glyph index), packed on
// shelves with a pixel of space around each glyph so linear filtering never bleeds.
//
// It starts at kInitialSize square and, when a glyph does not fit, doubles (in width, then in
// height, in turn) up to kMaxSize square: 4 MiB at most. Pixels keep their places, but UVs
// (normalised) change, so generation() moves. When the atlas is full at kMaxSize it is cleared
// and starts over, which also moves generation(). UVs taken at one generation are stale at
// another: lay the text out again. version() moves whenever pixels change (upload again).
class GlyphAtlas {
 public:
  static constexpr int kInitialSize = 256;
  static constexpr int kMaxSize = 2048;

  GlyphAtlas();

  // The glyph's place, rasterising it on first use. A glyph too big for the atlas even when
  // empty is cached as blank.
  AtlasGlyph Get(FontFace& face, int pixelSize, uint32_t glyphIndex);

  // R8 coverage, width() * height() bytes, rows top to bottom.
  std::span<const uint8_t> pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t version() const { return version_; }
  uint64_t generation() const { return generation_; }
  // Glyphs rendered by FreeType since the atlas was made (cache misses).
  uint64_t glyphsRasterized() const { return glyphsRasterized_; }
  size_t glyphCount() const { return glyphs_.size(); }

  // UV of an atlas pixel position (u right, v down from the first row).
  Vector2 UV(float x, float y) const { return {x / width_, y / height_}; }

  // Drops every glyph (the atlas shrinks back to its first size).
  void Clear();

 private:
  struct Key {
    uint64_t face;
    int size;
    uint32_t glyph;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  bool Place(int w, int h, int& x, int& y);
  bool Grow();

  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::vector<Shelf> shelves_;
  std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
  uint64_t version_ = 0;
  uint64_t generation_ = 0;
  uint64_t glyphsRasterized_ = 0;
};

}  // namespace Engine
