#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

namespace Vestan::Support {

// Pins a screen-space object (a UI marker) onto where this object appears on the screen, after
// all frame updates moved things.
class Point2D : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Point2D";
  template <class V>
  static void Fields(V& v) {
    v("target", &Point2D::target);
    v("targetCamera", &Point2D::targetCamera);
    v("pos", &Point2D::pos);
    v("screenPos", &Point2D::screenPos);
  }

  Engine::Ref<Engine::Transform> target;
  // The main camera when none is configured.
  Engine::Ref<Engine::Camera> targetCamera;
  Engine::Vector2 pos;        // pixels from the bottom-left corner
  Engine::Vector3 screenPos;  // z: the distance in front of the camera

  // Negative when the object is behind the camera.
  float DistanceToScreen() const { return screenPos.z; }

  void Start() override;
  void LateUpdate() override;
};

}  // namespace Vestan::Support
