#pragma once

#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextSettings.h"

namespace Engine {

// Turns a text into glyph quads: splits it into paragraphs at line feeds and into runs by
// script, shapes each run with HarfBuzz, breaks lines at spaces (and between CJK characters,
// and inside a word longer than a line) when wrapping, stacks lines lineSpacing apart, drops
// lines below the rectangle when truncating, and places the block by the alignment.
class TextLayout {
 public:
  // The glyphs come from atlas (rasterised there on first use); the quads' UVs belong to the
  // atlas generation the mesh names.
  static TextMesh Layout(const TextSettings& settings, FontFace& face, GlyphAtlas& atlas);
};

}  // namespace Engine
