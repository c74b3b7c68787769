#pragma once

#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/text/TextAnchor.h"
#include "engine/text/WrapMode.h"

namespace Engine {

// What a text component asks of the layout. The text is UTF-8; bytes that are not are drawn as
// U+FFFD. The rectangle is in the component's local coordinates, y up.
struct TextSettings {
  std::string_view text;
  Rect rect;
  int fontSize = 14;
  float lineSpacing = 1;  // times the font's own line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  Color color = Color::white();
  // Best fit: the text takes the largest size from min to max at which it fits the rectangle
  // without breaking a word (fontSize is then ignored).
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  // Screen pixels per local unit (a canvas's scale): glyphs are rasterised at the size they
  // show at, so scaled text stays sharp.
  float pixelsPerUnit = 1;
};

}  // namespace Engine
