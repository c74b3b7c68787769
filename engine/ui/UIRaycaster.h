#pragma once

#include <vector>

#include "engine/math/Vector2.h"
#include "engine/ui/PointerEventData.h"

namespace Engine {

// Finds the UI under a screen point: the raycast-target graphics of the live root canvases
// that contain the point, topmost first (canvases in their drawing order; within a canvas,
// hierarchy order, later siblings and children on top).
class UIRaycaster {
 public:
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // The topmost hit, or an invalid result.
  static RaycastResult Raycast(Vector2 screenPoint);
};

}  // namespace Engine
