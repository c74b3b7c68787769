#pragma once

#include <span>

#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextSettings.h"

namespace Engine {

// Turns a text into glyph quads: splits it into paragraphs at line feeds, resolves their
// directions (FriBidi), takes each grapheme from the first face of the chain that has it, shapes
// runs of one face, script and direction with HarfBuzz, breaks lines at the Unicode break
// opportunities (libunibreak; inside a word only when it is wider than the line) when wrapping,
// reorders each line for display, stacks lines lineSpacing apart, drops lines below the
// rectangle when truncating, and places the block by the alignment. With best fit the font size
// is the largest that fits the rectangle.
class TextLayout {
 public:
  // Faces past this many in a chain are not used.
  static constexpr size_t kMaxFaces = 16;

  // The glyphs come from atlas (rasterised there on first use); the quads' UVs belong to the
  // atlas generation the mesh names. The first face gives the line metrics and draws the box of
  // characters no face has.
  static TextMesh Layout(const TextSettings& settings, std::span<FontFace* const> faces, GlyphAtlas& atlas);
  static TextMesh Layout(const TextSettings& settings, FontFace& face, GlyphAtlas& atlas);
};

}  // namespace Engine
