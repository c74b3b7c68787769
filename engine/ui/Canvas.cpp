/*
 * Keeps a root canvas's rectangle matched to the screen or to its camera, and works out how root
 * canvases stack. The setters for mode, camera, distance and scale, enabling, and the per-frame
 * update all end in FitToScreen, which writes only the values that differ. Enabled canvases sit in
 * a shared list that enabling appends to and disabling removes from; the draw order is sorted from
 * that list on each request.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/DrawChanges.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace Engine {

namespace {
// Live canvases in the order they were enabled.
struct CanvasState {
  std::vector<Ref<Canvas>> live;
};
CanvasState& State() {
  static CanvasState state;
  static bool registered = ResetRegistry::Add("Canvas", [] { State() = CanvasState{}; });
  (void)registered;
  return state;
}

// The search starts at the parent transform, so a canvas never finds itself.
Canvas* ParentCanvas(const Canvas& c) {
  Transform* parent = c.GetTransform() ? c.GetTransform()->GetParent() : nullptr;
  return parent ? parent->GetSceneObject()->GetComponentInParent<Canvas>() : nullptr;
}
}  // namespace

void Canvas::SetRenderMode(RenderMode mode) {
  DrawChanges::Note();
  renderMode_ = mode;
  FitToScreen();
}

void Canvas::SetWorldCamera(Camera* camera) {
  DrawChanges::Note();
  worldCamera_ = camera;
  FitToScreen();
}

void Canvas::SetPlaneDistance(float distance) {
  DrawChanges::Note();
  planeDistance_ = distance;
  FitToScreen();
}

void Canvas::SetScaleFactor(float factor) {
  // Negating the comparison refuses NaN as well as zero and negatives, and throwing first leaves
  // the old factor in place.
  if (!(factor > 0)) throw Error(Log::Format("Canvas: the scale factor must be positive, not {0}", factor));
  scaleFactor_ = factor;
  DrawChanges::Note();
  FitToScreen();
}

bool Canvas::IsRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas* Canvas::GetRootCanvas() {
  Canvas* root = this;
  while (Canvas* up = ParentCanvas(*root)) root = up;
  return root;
}

bool Canvas::IsOverlay() const {
  if (renderMode_ == RenderMode::ScreenSpaceOverlay) return true;
  if (renderMode_ == RenderMode::WorldSpace) return false;
  Camera* camera = worldCamera_.Get();
  return !camera || !camera->IsActiveAndEnabled();
}

Vector3 Canvas::ScreenToWorldPoint(Vector2 screenPoint) const {
  // Fields exposes scaleFactor_ without the setter's check, so a value of 0 or less is treated as
  // 1 here.
  float s = scaleFactor_ > 0 ? scaleFactor_ : 1;
  Vector2 half{Screen::width() / 2.0f, Screen::height() / 2.0f};
  // On a 1920x1080 screen at scale 2, the point (1160, 740) lies (200, 200) from the centre, which
  // is (100, 100) in canvas units.
  Vector2 local = (screenPoint - half) / s;
  return GetTransform()->TransformPoint({local.x, local.y, 0});
}

void Canvas::FitToScreen() {
  auto* rect = dynamic_cast<UIRect*>(GetTransform());
  if (!rect || !IsRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
  float s = scaleFactor_ > 0 ? scaleFactor_ : 1;
  Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  if (!(rect->GetAnchorMin() == Vector2{})) rect->SetAnchorMin({});
  if (!(rect->GetAnchorMax() == Vector2{})) rect->SetAnchorMax({});
  if (!(rect->GetPivot() == Vector2{0.5f, 0.5f})) rect->SetPivot({0.5f, 0.5f});
  // At scale 2 a 1920x1080 screen gives a 960x540 rectangle, which the local scale below brings
  // back to full size.
  if (!(rect->GetSizeDelta() == screen / s)) rect->SetSizeDelta(screen / s);
  if (!(rect->GetLocalScale() == Vector3{s, s, s})) rect->SetLocalScale({s, s, s});
  Vector3 position{screen.x / 2, screen.y / 2, 0};
  Quaternion rotation = Quaternion::identity();
  // World space has already returned, so a canvas that is no overlay has an enabled camera and
  // worldCamera_ can be dereferenced.
  if (!IsOverlay()) {
    Transform* eye = worldCamera_->GetTransform();
    rotation = eye->GetRotation();
    position = eye->GetPosition() + rotation * Vector3{0, 0, planeDistance_};
  }
  // The tolerance keeps tiny rounding differences from moving the canvas every frame.
  if (Vector3::Distance(rect->GetPosition(), position) > 1e-4f) rect->SetPosition(position);
  Quaternion now = rect->GetRotation();
  if (!(now.x == rotation.x && now.y == rotation.y && now.z == rotation.z && now.w == rotation.w))
    rect->SetRotation(rotation);
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
  auto& live = State().live;
  std::erase_if(live, [](const Ref<Canvas>& r) { return !r; });
  std::vector<Canvas*> roots;
  for (auto& r : live)
    if (r->IsActiveAndEnabled() && r->IsRootCanvas()) roots.push_back(r.Get());
  // Returning true puts a beneath b. Full ties keep the order of enabling, hence the stable sort.
  // Cameras of depth 1 and 0 plus an overlay come out as depth 0, depth 1, overlay.
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    bool ao = a->IsOverlay(), bo = b->IsOverlay();
    if (ao != bo) return !ao;  // camera-drawn first, overlays on top
    if (!ao) {
      float da = a->worldCamera_ ? a->worldCamera_->GetDepth() : 0;
      float db = b->worldCamera_ ? b->worldCamera_->GetDepth() : 0;
      if (da != db) return da < db;
    }
    if (a->sortingOrder_ != b->sortingOrder_) return a->sortingOrder_ < b->sortingOrder_;
    // The farther plane is drawn first: distance 100 goes beneath distance 50.
    if (!ao && a->planeDistance_ != b->planeDistance_) return a->planeDistance_ > b->planeDistance_;
    return false;
  });
  return roots;
}

void Canvas::OnEnable() {
  if (!dynamic_cast<UIRect*>(GetTransform()))
    Log::WarningFormat("Canvas on '{0}' needs a UIRect transform; its rectangle is not fitted to the screen",
                       GetSceneObject()->GetName());
  State().live.emplace_back(this);
  FitToScreen();
}

void Canvas::OnDisable() {
  std::erase_if(State().live, [this](const Ref<Canvas>& r) { return !r || r.Get() == this; });
}

// Screen size and camera pose are polled each frame, so a resize or a camera move is picked up
// here.
void Canvas::Update() { FitToScreen(); }

}  // namespace Engine
