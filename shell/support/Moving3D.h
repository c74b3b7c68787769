#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenHandle.h"

namespace Vestan::Support {

// Turns a camera by one-finger swipes (pitch x and yaw y, in degrees, within limits) plus a
// small gyroscope tilt, easing towards the target angles at damping per second; an optional 2D
// camera shifts with the angles. With the defaults only yaw moves.
class Moving3D : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Moving3D";
  // The tweens tx and ty are not document data.
  template <class V>
  static void Fields(V& v) {
    v("input", &Moving3D::input);
    v("mouseSpeeds", &Moving3D::mouseSpeeds);
    v("touchSpeeds", &Moving3D::touchSpeeds);
    v("gyros", &Moving3D::gyros);
    v("gyrosSize", &Moving3D::gyrosSize);
    v("gyrosSpeeds", &Moving3D::gyrosSpeeds);
    v("damping", &Moving3D::damping);
    v("minAngles", &Moving3D::minAngles);
    v("maxAngles", &Moving3D::maxAngles);
    v("targetCamera", &Moving3D::targetCamera);
    v("pre2dCamera", &Moving3D::pre2dCamera);
    v("pre2dSpeeds", &Moving3D::pre2dSpeeds);
    v("eulerAngles", &Moving3D::eulerAngles);
    v("next", &Moving3D::next);
    v("iAngles", &Moving3D::iAngles);
    v("gAngles", &Moving3D::gAngles);
    v("p", &Moving3D::p);
  }

  bool input = true;
  Engine::Vector2 mouseSpeeds{0, 2};  // kept for scenes; the motion does not read it
  // x: vertical swipe into pitch; y: horizontal swipe into yaw.
  Engine::Vector2 touchSpeeds{0, 1};
  bool gyros = true;
  Engine::Vector2 gyrosSize{0, 1};  // the offset stays within plus or minus these
  Engine::Vector2 gyrosSpeeds{0, 0.1f};
  float damping = 4;
  Engine::Vector2 minAngles{0, -45};
  Engine::Vector2 maxAngles{0, 45};
  // The main camera's when none is configured.
  Engine::Ref<Engine::Transform> targetCamera;
  Engine::Ref<Engine::Transform> pre2dCamera;
  Engine::Vector2 pre2dSpeeds{0.5f, 0.5f};  // x for pitch, y for yaw
  Engine::Vector3 eulerAngles;
  Engine::Vector3 next;
  Engine::Vector2 iAngles;  // swipe part of next
  Engine::Vector2 gAngles;  // gyroscope part of next
  Engine::Vector3 p;
  Engine::TweenHandle tx;
  Engine::TweenHandle ty;

  float GetX() const { return eulerAngles.x; }
  float GetY() const { return eulerAngles.y; }
  void SetX(float x);
  void SetY(float y);
  // The angle is clamped to the limits; a duration of 0 or less jumps and gives no tween. A
  // tween of the same angle in progress ends without completing.
  Engine::TweenHandle DOMoveX(float x, float duration);
  Engine::TweenHandle DOMoveY(float y, float duration);
  void InputAxis(float x, float y);
  // One frame of input and easing; true when the camera turned.
  bool UpdateInput();
  void AfterChanged();

  void Start() override;
  void Update() override;

 private:
  void ApplyRotation();
};

}  // namespace Vestan::Support
