/*
 * Places a rectangle in its parent from anchors, pivot, size delta and anchored position. The
 * setters store their value and call ApplyLayout, which writes the local position and, when the
 * rectangle changed, tells size listeners and lays out the child rectangles. A move made through
 * the transform goes the other way: OnPlacementChanged works the anchored position out from it.
 * The placing_ flag keeps the two directions from feeding each other.
 */
#include "engine/ui/UIRect.h"

#include <cmath>
#include <exception>

#include "engine/core/DrawChanges.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectSizeHandler.h"

namespace Engine {

namespace {
std::unique_ptr<Transform> MakeUIRect() {
  // Made through its type, so the object knows its transform is a UIRect.
  std::unique_ptr<Component> made = ComponentType::Of<UIRect>().create();
  // Ownership passes from the component pointer to the transform pointer; the downcast holds
  // because the object was created through UIRect's own type.
  return std::unique_ptr<Transform>(static_cast<UIRect*>(made.release()));
}

Vector2 Mul(Vector2 a, Vector2 b) { return Vector2::Scale(a, b); }
}  // namespace

SceneObject* UIRect::CreateObject(std::string name, Transform* parent) {
  return World::Current().Adopt(CreateDetachedObject(std::move(name)), parent);
}

std::unique_ptr<SceneObject> UIRect::CreateDetachedObject(std::string name) {
  return SceneObject::CreateDetached(std::move(name), MakeUIRect());
}

UIRect* UIRect::GetParentRect() const { return dynamic_cast<UIRect*>(GetParent()); }

// Without a parent, or under a plain Transform, this is an empty rectangle, so the size comes from
// sizeDelta_ alone.
Rect UIRect::ParentRect() const {
  UIRect* parent = GetParentRect();
  return parent ? parent->GetRect() : Rect{};
}

Rect UIRect::GetRect() const {
  Rect parent = ParentRect();
  // The anchors claim a share of the parent and sizeDelta_ is added: a parent 200 wide with
  // anchors 0.25 to 0.75 and a delta of 20 gives 120. With pivot 0.5, x is -60, as the pivot is
  // the local origin.
  Vector2 size = Mul(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 UIRect::AnchorReference(const Rect& parent) const {
  Vector2 anchor = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return parent.min() + Mul(parent.size(), anchor);
}

void UIRect::SetAnchorMin(Vector2 v) {
  anchorMin_ = v;
  ApplyLayout();
}

void UIRect::SetAnchorMax(Vector2 v) {
  anchorMax_ = v;
  ApplyLayout();
}

void UIRect::SetPivot(Vector2 v) {
  pivot_ = v;
  ApplyLayout();
}

void UIRect::SetSizeDelta(Vector2 v) {
  sizeDelta_ = v;
  ApplyLayout();
}

void UIRect::SetAnchoredPosition(Vector2 v) {
  anchoredPosition_ = v;
  ApplyLayout();
}

Vector2 UIRect::GetOffsetMin() const { return anchoredPosition_ - Mul(sizeDelta_, pivot_); }

Vector2 UIRect::GetOffsetMax() const { return anchoredPosition_ + Mul(sizeDelta_, Vector2::one() - pivot_); }

void UIRect::SetOffsetMin(Vector2 v) {
  // Moves the lower-left corner and keeps the upper-right one. With size 100, pivot 0.5 and
  // position 0, going from -50 to -30 gives size 80 and position 10, so the other edge stays at
  // 50.
  Vector2 offset = v - GetOffsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += Mul(offset, Vector2::one() - pivot_);
  ApplyLayout();
}

void UIRect::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - GetOffsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Mul(offset, pivot_);
  ApplyLayout();
}

void UIRect::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Vector2 parentSize = ParentRect().size();
  // Solves GetRect's size formula for the delta: a wanted 120 in a parent of 200 with anchors half
  // apart needs 20.
  if (axis == Axis::Horizontal)
    sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  ApplyLayout();
}

void UIRect::GetWorldCorners(Vector3 corners[4]) const {
  Rect r = GetRect();
  Matrix4x4 m = GetLocalToWorldMatrix();
  // The order is lower left, upper left, upper right, lower right.
  corners[0] = m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0});
  corners[1] = m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0});
  corners[2] = m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
  corners[3] = m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0});
}

bool UIRect::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const {
  Canvas* canvas = GetSceneObject() ? GetSceneObject()->GetComponentInParent<Canvas>() : nullptr;
  if (canvas) canvas = canvas->GetRootCanvas();
  // On failure localPoint is left as it was, so callers must check the result.
  if (!canvas) return false;
  Vector3 scale = GetLossyScale();
  // A rectangle squashed flat has no inside to map to.
  if (std::fabs(scale.x) < Mathf::Epsilon || std::fabs(scale.y) < Mathf::Epsilon) return false;
  localPoint = InverseTransformPoint(canvas->ScreenToWorldPoint(screenPoint)).xy();
  return true;
}

bool UIRect::ContainsScreenPoint(Vector2 screenPoint) const {
  Vector2 local;
  return ScreenPointToLocalPoint(screenPoint, local) && GetRect().Contains(local);
}

void UIRect::ApplyLayout() {
  Rect parent = ParentRect();
  Vector2 xy = AnchorReference(parent) + anchoredPosition_;
  Vector3 position = GetLocalPosition();
  if (position.x != xy.x || position.y != xy.y) {
    // Makes OnPlacementChanged return early during this move, so anchoredPosition_ is not
    // recomputed from a position that was itself derived from it.
    placing_ = true;
    SetLocalPosition({xy.x, xy.y, position.z});
    placing_ = false;
  }
  Rect rect = GetRect();
  // A pure move stops here: the rectangle is relative to its own pivot, so the children's layout
  // still holds.
  if (laidOut_ && rect == lastRect_) return;
  DrawChanges::NoteInterface();
  // A new pivot shifts the rectangle without resizing it; the children are then laid out again but
  // no listener is called.
  bool sizeChanged = !laidOut_ || !(rect.size() == lastRect_.size());
  laidOut_ = true;
  // Stored before the listeners run, so a nested ApplyLayout compares against the new rectangle.
  lastRect_ = rect;
  if (sizeChanged) NotifySizeChanged();
  for (int i = 0; i < GetChildCount(); ++i)
    if (auto* child = dynamic_cast<UIRect*>(GetChild(i))) child->ApplyLayout();
}

void UIRect::NotifySizeChanged() {
  SceneObject* object = GetSceneObject();
  if (!object) return;
  // Collected as references first, because a handler may change the object's components; each one
  // is checked again before its call.
  std::vector<Ref<Component>> listeners;
  for (auto& c : object->Components())
    if (dynamic_cast<RectSizeHandler*>(c.get())) listeners.emplace_back(c.get());
  for (auto& ref : listeners) {
    Component* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    // A handler that throws a standard exception is logged, and the remaining ones still run.
    try {
      dynamic_cast<RectSizeHandler*>(c)->OnRectSizeChanged();
    } catch (const std::exception& e) {
      Log::ErrorFormat("OnRectSizeChanged of {0} on '{1}' failed: {2}", c->GetType().name, object->GetName(), e.what());
    }
  }
}

void UIRect::OnPlacementChanged() {
  if (placing_) return;
  Vector2 xy = GetLocalPosition().xy();
  // The inverse of the placement in ApplyLayout, so a later layout keeps the rectangle where it
  // was moved.
  anchoredPosition_ = xy - AnchorReference(ParentRect());
}

void UIRect::OnEnable() { ApplyLayout(); }

void UIRect::OnFieldsWritten() {
  Transform::OnFieldsWritten();
  // A live rectangle is placed from its new values at once; a new one is when it is enabled.
  if (IsActiveAndEnabled()) ApplyLayout();
}

// The anchored position is kept and the local position is worked out afresh against the new
// parent.
void UIRect::OnTransformParentChanged() { ApplyLayout(); }

}  // namespace Engine
