#pragma once

#include "engine/math/Matrix4x4.h"

namespace Engine {

class Camera;
class Canvas;

// Draws the canvases: overlays onto the screen after every camera, screen-space camera
// canvases in their camera's turn (covering its view as the pointer sees them), world-space
// canvases by every camera that sees their layer.
class UIRenderer {
 public:
  // Hooks the canvases into the frame's drawing and turns drawing on.
  static void Install();
  // Draws one root canvas with a matrix from its world space to clip space.
  static void DrawCanvas(Canvas& canvas, const Matrix4x4& worldToClip);
  // The matrix that lays a screen-space canvas over a target of the screen's size.
  static Matrix4x4 ScreenMatrix(Canvas& canvas);
};

}  // namespace Engine
