#pragma once

namespace Host {

// Turns the window's events into engine input: the mouse and touches into input events (the
// pointer module sees them), typed text and Backspace/Return into the focused input field,
// closing (or the window destroyed from outside) into the application's quit.
class WindowEvents {
 public:
  // How far one notch of the mouse wheel scrolls.
  static constexpr float kScrollPerWheelNotch = 40;

  // Handles every waiting event.
  static void Pump(int screenWidth, int screenHeight);
};

}  // namespace Host
