#pragma once

#include "engine/math/Vector3.h"

namespace Engine {

class Camera;

// Where world points fall on the screen through a camera's lens, the camera looking along its
// forward (+z) axis and filling the whole screen (Screen's size).
class CameraProjection {
 public:
  // x and y in pixels from the bottom-left corner; z the distance in front of the camera along
  // its forward axis (negative behind it). A point in the camera's own plane projects as if a
  // hair in front of it, so the result stays finite.
  static Vector3 WorldToScreenPoint(const Camera& camera, Vector3 world);
};

}  // namespace Engine
