/*
 * Holds a label's string, font and layout options, and bundles all but the font into a
 * TextSettings for the layout. Each setter stores its value as given and then calls NoteChanged,
 * even when the value is the same as before. The font is not part of the settings, so it has to be
 * taken from GetFont separately.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Font.h"
#include "engine/text/TextAnchor.h"
#include "engine/text/TextSettings.h"
#include "engine/text/WrapMode.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A label: a text in a font drawn in the graphic's rectangle.
class Text : public Graphic {
 public:
  static constexpr std::string_view TypeName = "Text";
  template <class V>
  static void Fields(V& v) {
    // The base's fields are visited before the label's own.
    Graphic::Fields(v);
    v("text", &Text::text_);
    v("font", &Text::font_);
    v("fontSize", &Text::fontSize_);
    v("alignment", &Text::alignment_);
    v("lineSpacing", &Text::lineSpacing_);
    v("horizontalOverflow", &Text::horizontalOverflow_);
    v("verticalOverflow", &Text::verticalOverflow_);
    v("resizeTextForBestFit", &Text::resizeTextForBestFit_);
    v("resizeTextMinSize", &Text::resizeTextMinSize_);
    v("resizeTextMaxSize", &Text::resizeTextMaxSize_);
  }

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) {
    // Needs the old and the new length together, so it must come before the move, which replaces
    // the old text and leaves the parameter's content unspecified.
    ChargeHeld(text_.size(), text.size(), "a text");
    text_ = std::move(text);
    NoteChanged();
  }
  const std::shared_ptr<Font>& GetFont() const { return font_; }
  void SetFont(std::shared_ptr<Font> font) {
    // The label shares ownership, so the font lives at least as long as the label refers to it. A
    // null pointer is stored like any other value.
    font_ = std::move(font);
    NoteChanged();
  }
  int GetFontSize() const { return fontSize_; }
  void SetFontSize(int size) {
    fontSize_ = size;
    NoteChanged();
  }
  TextAnchor GetAlignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) {
    alignment_ = a;
    NoteChanged();
  }
  float GetLineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing) {
    lineSpacing_ = spacing;
    NoteChanged();
  }
  HorizontalWrapMode GetHorizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode mode) {
    horizontalOverflow_ = mode;
    NoteChanged();
  }
  VerticalWrapMode GetVerticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode mode) {
    verticalOverflow_ = mode;
    NoteChanged();
  }
  // Best fit: the largest size from min to max at which the text fits its rectangle.
  bool GetResizeTextForBestFit() const { return resizeTextForBestFit_; }
  // Leaves the fixed font size untouched, so switching best fit off again brings that size back
  // into use.
  void SetResizeTextForBestFit(bool on) {
    resizeTextForBestFit_ = on;
    NoteChanged();
  }
  int GetResizeTextMinSize() const { return resizeTextMinSize_; }
  void SetResizeTextMinSize(int size) {
    resizeTextMinSize_ = size;
    NoteChanged();
  }
  int GetResizeTextMaxSize() const { return resizeTextMaxSize_; }
  void SetResizeTextMaxSize(int size) {
    resizeTextMaxSize_ = size;
    NoteChanged();
  }

  // What the layout needs to draw the text in rect (its UI rectangle, local coordinates) at
  // pixelsPerUnit screen pixels per unit. The settings view the text, so they live no longer
  // than the component's text is unchanged.
  TextSettings GetTextSettings(Rect rect, float pixelsPerUnit = 1) const {
    TextSettings s;
    s.pixelsPerUnit = pixelsPerUnit;
    s.text = text_;
    // Taken from the caller rather than from the component, so the same label can be described for
    // a rectangle other than its current one.
    s.rect = rect;
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.alignment = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    // The fixed size, the flag and the size range are all handed over; choosing between them is
    // left to the user of the settings.
    s.resizeTextForBestFit = resizeTextForBestFit_;
    s.resizeTextMinSize = resizeTextMinSize_;
    s.resizeTextMaxSize = resizeTextMaxSize_;
    s.color = GetColor();
    return s;
  }

 private:
  std::string text_;
  // Null until a font is set or the field is written.
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  // While this is off, the range of 10 to 40 below is only carried along.
  bool resizeTextForBestFit_ = false;
  int resizeTextMinSize_ = 10;
  int resizeTextMaxSize_ = 40;
};

}  // namespace Engine
