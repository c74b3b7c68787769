/*
 * Keeps a shared list of the enabled projectors and works out the matrix that carries world
 * positions into a projector's picture. Enabling adds to the list and disabling removes from it,
 * while AllProjectors first drops references whose projector is gone.
 */
#include "engine/render/Projector.h"

#include "engine/core/ResetRegistry.h"
#include "engine/scene/Transform.h"

namespace Engine {

namespace {
struct ProjectorState {
  std::vector<Ref<Projector>> live;
};
ProjectorState& State() {
  static ProjectorState state;
  static bool registered = ResetRegistry::Add("Projector", [] { State() = ProjectorState{}; });
  (void)registered;
  return state;
}
}  // namespace

Matrix4x4 Projector::GetTextureMatrix() const {
  const Transform* t = GetTransform();
  Matrix4x4 flip = Matrix4x4::identity();
  flip(2, 2) = -1;
  // The unit scale keeps the object's own scale from stretching the frustum. The flip turns the
  // forward +Z into -Z, so a point 5 units ahead gets z = -5.
  Matrix4x4 view = flip * Matrix4x4::TRS(t->GetPosition(), t->GetRotation(), {1, 1, 1}).Inverse();
  Matrix4x4 projection = orthographic_
                             ? Matrix4x4::Ortho(-orthographicSize_ * aspectRatio_, orthographicSize_ * aspectRatio_,
                                                -orthographicSize_, orthographicSize_, nearClipPlane_, farClipPlane_)
                             : Matrix4x4::Perspective(fieldOfView_, aspectRatio_, nearClipPlane_, farClipPlane_);
  // Clip space (-1..1) to texture space (0..1).
  Matrix4x4 bias = Matrix4x4::TRS({0.5f, 0.5f, 0.5f}, Quaternion::identity(), {0.5f, 0.5f, 0.5f});
  // Applied right to left. With orthographic size 10 and aspect 1, x = 5 becomes 0.5 in clip
  // space, then 0.75 in the texture.
  return bias * projection * view;
}

std::vector<Projector*> Projector::AllProjectors() {
  auto& live = State().live;
  std::erase_if(live, [](const Ref<Projector>& r) { return !r; });
  std::vector<Projector*> out;
  for (auto& r : live) out.push_back(r.Get());
  return out;
}

void Projector::OnEnable() { State().live.emplace_back(this); }

void Projector::OnDisable() {
  std::erase_if(State().live, [this](const Ref<Projector>& r) { return !r || r.Get() == this; });
}

}  // namespace Engine
