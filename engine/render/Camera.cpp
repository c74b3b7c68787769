/*
 * Keeps the list of enabled cameras and works out the rectangle and matrices a camera draws with.
 * AllCameras turns the list that OnEnable and OnDisable maintain into drawing order, and Find
 * searches that order. The pixel rectangle gives the aspect, which shapes the projection; these
 * are computed on every call, so a resized target takes effect at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/render/CameraRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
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
  // A static initialiser runs once, so the reset that empties the list is registered a single
  // time, on first use.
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
  // Empty references must go before the sort, whose comparison dereferences the cameras.
  std::erase_if(list, [](const Enabled& e) { return !e.camera; });
  // Sorting a copy leaves the stored list in enabling order, which later calls need to break ties
  // once depths change.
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

Rect Camera::GetPixelRect() const {
  int w = 0, h = 0;
  if (targetTexture_) {
    w = targetTexture_->width;
    h = targetTexture_->height;
  } else {
    RenderTarget& screen = RenderTarget::Screen();
    w = screen.width();
    h = screen.height();
  }
  // The edges are clamped, not the size: x -0.5 with width 1 becomes 0 to 0.5, the left 400 pixels
  // of an 800-pixel target.
  float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
  float x1 = std::clamp(rect_.xMax(), 0.0f, 1.0f), y1 = std::clamp(rect_.yMax(), 0.0f, 1.0f);
  return Rect::MinMax(x0 * w, y0 * h, x1 * w, y1 * h);
}

float Camera::GetAspect() const {
  Rect r = GetPixelRect();
  return r.height > 0 ? r.width / r.height : 1;
}

Matrix4x4 Camera::GetWorldToCameraMatrix() const {
  if (worldToCamera_) return *worldToCamera_;
  const Transform* t = GetTransform();
  // Unit scale keeps the object's own scale out of the view.
  Matrix4x4 eye = Matrix4x4::TRS(t->GetPosition(), t->GetRotation(), {1, 1, 1});
  // The camera looks along +Z; view space looks along -Z.
  Matrix4x4 flip = Matrix4x4::identity();
  flip(2, 2) = -1;
  return flip * eye.Inverse();
}

Matrix4x4 Camera::GetProjectionMatrix() const {
  if (projection_) return *projection_;
  float aspect = GetAspect();
  if (orthographic_)
    return Matrix4x4::Ortho(-orthographicSize_ * aspect, orthographicSize_ * aspect, -orthographicSize_,
                            orthographicSize_, nearClipPlane_, farClipPlane_);
  return Matrix4x4::Perspective(fieldOfView_, aspect, nearClipPlane_, farClipPlane_);
}

void Camera::Render() { CameraRenderer::Render(*this); }

void Camera::RenderWithShader(const std::string& shaderName) {
  std::string before = replacementShader_;
  replacementShader_ = shaderName;
  CameraRenderer::Render(*this);
  replacementShader_ = before;
}

}  // namespace Engine
