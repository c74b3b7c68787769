#pragma once

#include <cstdint>

#include "engine/math/Rect.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextMesh.h"

namespace Engine {

class Text;

// Lays texts out into one glyph atlas shared by every text and keeps each text's layout until
// what it depends on changes (its text and settings, its rectangle, the atlas's generation), so
// a steady frame shapes and rasterises nothing.
class TextDrawer {
 public:
  // The glyph quads of a text in its rectangle (local coordinates), rasterised for
  // pixelsPerUnit screen pixels per local unit.
  static const TextMesh& Layout(const Text& text, Rect rect, float pixelsPerUnit = 1);
  static GlyphAtlas& Atlas();
  // The GL texture of the atlas (coverage as alpha), uploaded again when glyphs were added.
  static unsigned AtlasTexture();
  // Layouts of texts that are gone are dropped.
  static void Sweep();
};

}  // namespace Engine
