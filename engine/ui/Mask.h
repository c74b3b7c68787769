#pragma once

#include <string_view>

#include "engine/core/DrawChanges.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Clips the UI below its object to its UI rectangle: pointers outside the rectangle do not
// hit the graphics below it (a scroll view's viewport hides the items scrolled out of it), and
// the graphics below are drawn only where the object's own graphic (or, without one, its
// rectangle) is, through the stencil buffer.
class Mask : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Mask";
  template <class V>
  static void Fields(V& v) {
    v("showMaskGraphic", &Mask::showMaskGraphic_);
  }
  // Whether the mask's own graphic is drawn too, or only clips.
  bool GetShowMaskGraphic() const { return showMaskGraphic_; }
  void SetShowMaskGraphic(bool show) {
    showMaskGraphic_ = show;
    DrawChanges::NoteInterface();
  }
  // True when the point is inside the rectangle (or the object has no UIRect).
  bool ContainsScreenPoint(Vector2 screenPoint) const;
  // A graphic-less mask's shape is its rectangle.
  void OnPlacementMoved() override { DrawChanges::NoteInterface(); }

 private:
  bool showMaskGraphic_ = true;
};

}  // namespace Engine
