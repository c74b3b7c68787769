#pragma once

#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// Drags its own object with one-finger swipes: the swipe moves the target position drag
// inside [min, max] and the object eases towards it at damping per second.
class Moving2D : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Moving2D";
  template <class V>
  static void Fields(V& v) {
    v("mouseSpeeds", &Moving2D::mouseSpeeds);
    v("touchSpeeds", &Moving2D::touchSpeeds);
    v("damping", &Moving2D::damping);
    v("input", &Moving2D::input);
    v("moveX", &Moving2D::moveX);
    v("moveY", &Moving2D::moveY);
    v("moveZ", &Moving2D::moveZ);
    v("min", &Moving2D::min);
    v("max", &Moving2D::max);
    v("position", &Moving2D::position);
    v("drag", &Moving2D::drag);
  }

  Engine::Vector2 mouseSpeeds{1, 1};  // kept for scenes; the motion does not read it
  Engine::Vector2 touchSpeeds{1, 1};
  float damping = 4;
  bool input = true;
  bool moveX = true;
  bool moveY = true;
  bool moveZ = false;  // vertical swipes move z as well
  Engine::Vector3 min{-1, -1, -1};
  Engine::Vector3 max{1, 1, 1};
  Engine::Vector3 position;
  Engine::Vector3 drag;

  void Start() override;
  void Update() override;
};

}  // namespace Vestan::Support
