/*
 * Caches where each rasterised glyph lies in one growing coverage texture. On a miss, Get renders
 * through FontFace, then alternates Place and Grow until the glyph fits, with Clear as the last
 * resort. Place only reserves room by moving shelf cursors; Get copies the pixels afterwards, once
 * no Grow or Clear can change width_ under it.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>

#include "engine/text/FontFace.h"

namespace Engine {

namespace {
constexpr int kPadding = 1;  // empty pixels on each side of a glyph
}

size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
  uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t(uint32_t(k.size)) << 32 | k.glyph) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h);
}

GlyphAtlas::GlyphAtlas() {
  width_ = height_ = kInitialSize;
  pixels_.assign(size_t(width_) * height_, 0);
}

void GlyphAtlas::Clear() {
  glyphs_.clear();
  shelves_.clear();
  width_ = height_ = kInitialSize;
  pixels_.assign(size_t(width_) * height_, 0);
  ++generation_;
  ++version_;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  // The lowest shelf that takes the glyph without wasting much of its height.
  Shelf* best = nullptr;
  // A glyph 20 pixels high takes a shelf 20 to 27 high (20 + 5 + 2). A shelf's height is fixed
  // when it is opened.
  for (Shelf& s : shelves_)
    if (s.height >= h && s.height <= h + h / 4 + 2 && s.x + w <= width_ && (!best || s.height < best->height))
      best = &s;
  if (!best) {
    const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
    // Nothing has changed yet at this point, so a failed Place can simply be repeated after Grow.
    if (top + h > height_ || w > width_) return false;
    shelves_.push_back({top, h, 0});
    best = &shelves_.back();
  }
  x = best->x;
  y = best->y;
  best->x += w;
  return true;
}

bool GlyphAtlas::Grow() {
  // 256x256 becomes 512x256, then 512x512. Added height only appends zeroed rows; added width
  // changes the stride, so rows are copied one by one. Shelves stay valid and gain room on the
  // right.
  if (height_ < width_) {
    height_ *= 2;
    pixels_.resize(size_t(width_) * height_, 0);
  } else if (width_ < kMaxSize) {
    const int oldWidth = width_;
    width_ *= 2;
    std::vector<uint8_t> wider(size_t(width_) * height_, 0);
    for (int row = 0; row < height_; ++row)
      std::copy_n(pixels_.data() + size_t(row) * oldWidth, oldWidth, wider.data() + size_t(row) * width_);
    pixels_ = std::move(wider);
  } else {
    return false;
  }
  ++generation_;
  ++version_;
  return true;
}

AtlasGlyph GlyphAtlas::Get(FontFace& face, int pixelSize, uint32_t glyphIndex) {
  const Key key{face.id(), FontFace::ClampPixelSize(pixelSize), glyphIndex};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  GlyphBitmap bitmap = face.Rasterize(glyphIndex, key.size);
  ++glyphsRasterized_;
  AtlasGlyph glyph;
  if (bitmap.width > 0 && bitmap.height > 0) {
    const int w = bitmap.width + 2 * kPadding, h = bitmap.height + 2 * kPadding;
    int x = 0, y = 0;
    bool placed = Place(w, h, x, y);
    while (!placed && Grow()) placed = Place(w, h, x, y);
    if (!placed && w <= kMaxSize && h <= kMaxSize) {
      Clear();  // full at its largest: start over rather than grow without bound
      placed = Place(w, h, x, y);
      while (!placed && Grow()) placed = Place(w, h, x, y);
    }
    if (placed) {
      glyph = {x + kPadding, y + kPadding, bitmap.width, bitmap.height, bitmap.left, bitmap.top};
      for (int row = 0; row < bitmap.height; ++row)
        std::copy_n(bitmap.pixels.data() + size_t(row) * bitmap.width, bitmap.width,
                    pixels_.data() + size_t(glyph.y + row) * width_ + glyph.x);
      ++version_;
    }
  }
  // Blank glyphs are stored too, so they are not rasterised again. This must follow any Clear
  // above, which would drop the entry.
  glyphs_.emplace(key, glyph);
  return glyph;
}

}  // namespace Engine
