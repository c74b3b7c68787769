#pragma once

#include <cstdint>
#include <functional>

namespace Engine {

// The render phase of a frame: the screen is cleared, enabled cameras draw in depth order, then
// the overlay canvases, then (in window mode) the screen is shown. Drawing each frame is turned on
// by whoever wants pictures (the host, tests that draw); the rest of the engine runs without GL.
class FrameRenderer {
 public:
  // Adds the render phase to the current world (once).
  static void Enable();
  // Draws one frame's picture now.
  static void RenderFrame();
  // Overlay canvases, drawn onto the screen after every camera (the UI renderer sets it).
  using OverlayDrawer = std::function<void()>;
  static void SetOverlayDrawer(OverlayDrawer drawer);
  // Draw calls of the last frame drawn.
  static uint64_t LastFrameDrawCalls();
  // Frames drawn in the process.
  static uint64_t FrameCount();
};

}  // namespace Engine
