#pragma once

#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Clips the UI below its object to its UI rectangle: pointers outside the rectangle do not
// hit the graphics below it (a scroll view's viewport hides the items scrolled out of it).
class Mask : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Mask";
  // True when the point is inside the rectangle (or the object has no UIRect).
  bool ContainsScreenPoint(Vector2 screenPoint) const;
};

}  // namespace Engine
