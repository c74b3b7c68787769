/*
 * Projects the object's world position to the screen, keeps the result with its depth, and writes
 * x and y to the target with z at 0; without a target or camera nothing changes.
 */
#include "shell/support/Point2D.h"

#include "engine/render/CameraProjection.h"

namespace Vestan::Support {

void Point2D::Start() {
  if (!targetCamera) targetCamera = Engine::Camera::main();
}

void Point2D::LateUpdate() {
  Engine::Transform* moved = target.Get();
  Engine::Camera* camera = targetCamera.Get();
  if (!moved || !camera) return;
  screenPos = Engine::CameraProjection::WorldToScreenPoint(*camera, GetTransform()->GetPosition());
  pos = {screenPos.x, screenPos.y};
  moved->SetPosition({pos.x, pos.y, 0});
}

}  // namespace Vestan::Support
