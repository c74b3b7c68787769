#pragma once

namespace Host {

// Turns the window's events into engine input: the mouse and touches into input events (the
// pointer module sees them), typed text and Backspace/Return into the focused input field,
// closing into the application's quit.
class WindowEvents {
 public:
  // Handles every waiting event.
  static void Pump(int screenWidth, int screenHeight);
};

}  // namespace Host
