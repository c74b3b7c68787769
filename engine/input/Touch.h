#pragma once

#include "engine/math/Vector2.h"

namespace Engine {

// Where a finger is in its contact with the screen, as seen in one frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen in the current frame. Positions are screen pixels from the
// bottom-left corner.
struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace Engine
