#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

namespace {
struct Enabled {
  Ref<Camera> camera;
};
// In the order the cameras were enabled.
struct CameraState {
  std::vector<Enabled> enabled;
};
CameraState& State() {
  static CameraState state;
  static bool registered = ResetRegistry::Add("Camera", [] { State() = CameraState{}; });
  (void)registered;
  return state;
}
}  // namespace

void Camera::OnEnable() {
  auto& s = State();
  s.enabled.push_back({Ref<Camera>(this)});
}

void Camera::OnDisable() {
  std::erase_if(State().enabled, [this](const Enabled& e) { return !e.camera || e.camera.Get() == this; });
}

std::vector<Camera*> Camera::AllCameras() {
  auto& list = State().enabled;
  std::erase_if(list, [](const Enabled& e) { return !e.camera; });
  std::vector<Enabled> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Enabled& a, const Enabled& b) { return a.camera->GetDepth() < b.camera->GetDepth(); });
  std::vector<Camera*> out;
  out.reserve(sorted.size());
  for (auto& e : sorted) out.push_back(e.camera.Get());
  return out;
}

Camera* Camera::Find(std::string_view name) {
  for (Camera* c : AllCameras())
    if (c->GetSceneObject() && c->GetSceneObject()->GetName() == name) return c;
  return nullptr;
}

}  // namespace Engine
