#pragma once

#include <functional>

#include "engine/math/Matrix4x4.h"

namespace Engine {

class Camera;

// Draws one camera: clears its part of the target, draws the renderers of the layers it sees
// (opaque front to back, projectors, transparent back to front, consecutive ones of the same
// material and texture in one draw), then the canvases it draws, then its image effects.
class CameraRenderer {
 public:
  static void Render(Camera& camera);
  // The UI's part of a camera's picture, drawn after its objects (the UI renderer sets it).
  using CanvasDrawer = std::function<void(Camera& camera, const Matrix4x4& viewProjection)>;
  static void SetCanvasDrawer(CanvasDrawer drawer);
};

}  // namespace Engine
