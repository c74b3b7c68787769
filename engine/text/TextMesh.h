#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace Engine {

// One glyph's quad. Positions are in the rectangle's local coordinates, y up; uvBottomLeft
// goes with (positionMin.x, positionMin.y) and uvTopRight with (positionMax.x, positionMax.y),
// with v counted from the atlas's first row (so uvBottomLeft.y > uvTopRight.y).
struct TextQuad {
  Vector2 positionMin, positionMax;
  Vector2 uvBottomLeft, uvTopRight;
  Color color;
};

// A laid-out text: the quads to draw with the atlas, and the measures a layout asks for.
struct TextMesh {
  std::vector<TextQuad> quads;  // glyphs with ink, line by line, left to right
  int glyphCount = 0;           // glyphs out of the shaper (blank ones too), in lines shown
  int lineCount = 0;            // lines shown
  int fontSize = 0;             // the size laid out at (best fit's choice)
  // The width of the longest line unwrapped, and the height of every line as wrapped to the
  // rectangle's width (truncation aside): the size that shows it all.
  float preferredWidth = 0;
  float preferredHeight = 0;
  // The atlas generation the UVs belong to (see GlyphAtlas).
  uint64_t atlasGeneration = 0;
};

}  // namespace Engine
