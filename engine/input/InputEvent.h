#pragma once

#include "engine/math/Vector2.h"

namespace Engine {

// A raw event from a device (the host's window, scripted taps, the simulator). Events wait in
// a queue until the next input sample, which turns them into the frame's touches and buttons.
struct InputEvent {
  enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseDown, MouseUp, Scroll };
  Kind kind = Kind::MouseMove;
  int id = 0;        // finger id for touches, button (0 left, 1 right, 2 middle) for the mouse
  Vector2 position;  // screen pixels from the bottom-left corner (touch and mouse moves, touch down)
  Vector2 delta;     // scroll amount
};

}  // namespace Engine
