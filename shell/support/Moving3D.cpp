/*
 * Keeps the angles that input asks for (next) apart from those the camera shows (eulerAngles) and
 * eases the second towards the first. Each frame UpdateInput gathers swipes in iAngles and tilt in
 * gAngles, adds them up, turns the camera and reports whether it did, so that AfterChanged moves
 * the 2D camera only then. SetX, SetY and the tweens built on them skip the easing by writing the
 * shown, wanted and swipe angles together.
 */
#include "shell/support/Moving3D.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "shell/support/SwipeInput.h"

namespace Vestan::Support {

namespace {
// The engine reads angles in [0, 360); a camera set up at -10 degrees would then ease the long
// way round to the target, so start angles are taken in (-180, 180].
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
}  // namespace

void Moving3D::Start() {
  if (!targetCamera) {
    if (Engine::Camera* main = Engine::Camera::main()) targetCamera = main->GetTransform();
  }
  if (!targetCamera)
    Engine::Log::WarningFormat("[Moving3D] '{0}' has no camera to turn and no camera named \"{1}\"",
                               GetSceneObject()->GetName(), Engine::Camera::kMainCameraName);
  Engine::Input::gyro().SetEnabled(gyros);
  if (Engine::Transform* camera = targetCamera.Get()) {
    Engine::Vector3 e = camera->GetEulerAngles();
    eulerAngles = next = {Signed(e.x), Signed(e.y), Signed(e.z)};
  }
}

void Moving3D::Update() {
  if ((input || gyros) && UpdateInput()) AfterChanged();
}

bool Moving3D::UpdateInput() {
  if (input) {
    Engine::Vector2 axes = SwipeInput::OneFingerAxes();
    if (axes.x != 0 || axes.y != 0) InputAxis(axes.y * touchSpeeds.x, axes.x * touchSpeeds.y);
  }
  if (gyros) {
    Engine::Vector3 rate = Engine::Input::gyro().rotationRateUnbiased();
    // The tilt has bounds of its own, so the sum can pass the swipe limits: with the defaults, a
    // swipe yaw of 45 plus a tilt of 1 gives 46.
    gAngles.x = Engine::Mathf::Clamp(gAngles.x + rate.x * gyrosSpeeds.x, -gyrosSize.x, gyrosSize.x);
    gAngles.y = Engine::Mathf::Clamp(gAngles.y - rate.y * gyrosSpeeds.y, -gyrosSize.y, gyrosSize.y);
  }
  next.x = iAngles.x + gAngles.x;
  next.y = iAngles.y + gAngles.y;
  // Within 0.001 degrees in total the camera counts as arrived; easing by a fraction of the gap
  // would otherwise go on reporting tiny turns.
  if (std::fabs(eulerAngles.x - next.x) + std::fabs(eulerAngles.y - next.y) < 0.001f) return false;
  eulerAngles = Engine::Vector3::Lerp(eulerAngles, next, Engine::Mathf::Clamp01(Engine::Time::deltaTime() * damping));
  ApplyRotation();
  return true;
}

void Moving3D::InputAxis(float x, float y) {
  // The limit applies to the running sum, so swiping on past the end stores no excess and swiping
  // back takes effect at once.
  if (x != 0) iAngles.x = Engine::Mathf::Clamp(iAngles.x + x, minAngles.x, maxAngles.x);
  // A swipe to the right lowers the yaw.
  if (y != 0) iAngles.y = Engine::Mathf::Clamp(iAngles.y - y, minAngles.y, maxAngles.y);
}

void Moving3D::AfterChanged() {
  Engine::Transform* camera2d = pre2dCamera.Get();
  if (!camera2d) return;
  // The axes cross over: at speed 0.5 a yaw of 10 shifts the 2D camera to x = 5.
  p.x = eulerAngles.y * pre2dSpeeds.y;
  p.y = eulerAngles.x * pre2dSpeeds.x;
  camera2d->SetPosition({p.x, p.y, p.z});
}

void Moving3D::ApplyRotation() {
  if (Engine::Transform* camera = targetCamera.Get()) camera->SetRotation(Engine::Quaternion::Euler(eulerAngles));
}

// Sets the angle without applying the limits. The swipe part becomes what the tilt leaves over:
// for x = 10 and a tilt of 1 it is 9, so the next UpdateInput adds up to 10 again instead of
// easing away.
void Moving3D::SetX(float x) {
  eulerAngles.x = x;
  next.x = x;
  iAngles.x = x - gAngles.x;
  ApplyRotation();
  AfterChanged();
}

void Moving3D::SetY(float y) {
  eulerAngles.y = y;
  next.y = y;
  iAngles.y = y - gAngles.y;
  ApplyRotation();
  AfterChanged();
}

Engine::TweenHandle Moving3D::DOMoveX(float x, float duration) {
  // The old tween has to stop before the jump or the new tween, or both would write the same
  // angle.
  tx.Kill(false);
  tx = Engine::TweenHandle();
  x = x < minAngles.x ? minAngles.x : std::fmin(x, maxAngles.x);
  if (duration <= 0) {
    SetX(x);
    return {};
  }
  // The motion is the target: the tween ends with it rather than write to a freed component.
  tx = Engine::Tween::To([this] { return GetX(); }, [this](float v) { SetX(v); }, x, duration)
           .SetEase(Engine::Ease::OutCubic)
           .SetTarget(this);
  return tx;
}

Engine::TweenHandle Moving3D::DOMoveY(float y, float duration) {
  ty.Kill(false);
  ty = Engine::TweenHandle();
  y = y < minAngles.y ? minAngles.y : std::fmin(y, maxAngles.y);
  if (duration <= 0) {
    SetY(y);
    return {};
  }
  ty = Engine::Tween::To([this] { return GetY(); }, [this](float v) { SetY(v); }, y, duration)
           .SetEase(Engine::Ease::OutCubic)
           .SetTarget(this);
  return ty;
}

}  // namespace Vestan::Support
