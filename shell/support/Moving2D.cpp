/*
 * Adds one-finger swipes to a bounded drag point and eases the object's local position towards it,
 * both seeded from the object's placement in Start.
 */
#include "shell/support/Moving2D.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "shell/support/SwipeInput.h"

namespace Vestan::Support {

namespace {
float Limit(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
}  // namespace

void Moving2D::Start() { position = drag = GetTransform()->GetLocalPosition(); }

void Moving2D::Update() {
  if (!input) return;
  Engine::Vector2 axes = SwipeInput::OneFingerAxes();
  float sx = axes.x * touchSpeeds.x;
  float sy = axes.y * touchSpeeds.y;
  if (sx != 0 || sy != 0) {
    if (moveX) drag.x = Limit(drag.x + sx, min.x, max.x);
    if (moveY) drag.y = Limit(drag.y + sy, min.y, max.y);
    if (moveZ) drag.z = Limit(drag.z + sy, min.z, max.z);
  }
  // At damping 4 a 0.1 s frame covers 0.4 of the gap; the clamp stops a frame over 0.25 s from
  // overshooting.
  position = Engine::Vector3::Lerp(position, drag, Engine::Mathf::Clamp01(Engine::Time::deltaTime() * damping));
  GetTransform()->SetLocalPosition(position);
}

}  // namespace Vestan::Support
