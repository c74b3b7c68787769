#pragma once

#include "engine/math/Vector2.h"

namespace Vestan::Support {

// The swipe the motion components read: this frame's "Mouse X" and "Mouse Y" axes, but only
// while exactly one finger is down and moving; zero otherwise (a mouse moves nothing).
class SwipeInput {
 public:
  static Engine::Vector2 OneFingerAxes();
};

}  // namespace Vestan::Support
