#include "shell/support/Billboard.h"

#include "engine/render/Camera.h"

namespace Vestan::Support {

void Billboard::Start() {
  if (!targetCamera) {
    if (Engine::Camera* main = Engine::Camera::main()) targetCamera = main->GetTransform();
  }
  LookAt();
}

void Billboard::Update() { LookAt(); }

void Billboard::LookAt() {
  Engine::Transform* own = GetTransform();
  if (is2d) {
    Engine::Transform* camera = targetCamera.Get();
    if (!camera) return;
    Engine::Quaternion q = camera->GetRotation();
    // Scaling the vector part leaves no unit quaternion unless ratio is 1; the engine keeps
    // rotations normalised.
    own->SetRotation(Engine::Quaternion{q.x * ratio, q.y * ratio, q.z * ratio, q.w}.Normalized());
    return;
  }
  Engine::Vector3 at = own->GetPosition();
  own->LookAt({2 * at.x, at.y, 2 * at.z});
}

}  // namespace Vestan::Support
