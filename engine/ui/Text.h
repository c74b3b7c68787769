#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Font.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

// A label: a text in a font drawn in the graphic's rectangle.
class Text : public Graphic {
 public:
  static constexpr std::string_view TypeName = "Text";
  template <class V>
  static void Fields(V& v) {
    Graphic::Fields(v);
    v("text", &Text::text_);
    v("font", &Text::font_);
    v("fontSize", &Text::fontSize_);
    v("alignment", &Text::alignment_);
  }

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  const std::shared_ptr<Font>& GetFont() const { return font_; }
  void SetFont(std::shared_ptr<Font> font) { font_ = std::move(font); }
  int GetFontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  TextAnchor GetAlignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }

 private:
  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace Engine
