/*
 * Moves a content rectangle behind a view rectangle in answer to drags, the wheel, inertia and
 * directly set positions. Drag and wheel handlers move the content at once, while LateUpdate adds
 * inertia and the spring back to the edge, measures the drag's speed and reports changes. The
 * limits come from CalculateOffset, which compares viewBounds_ with contentBounds_, both in the
 * view's local space, so the bounds are refreshed before it is used. The previous position and
 * bounds serve both the speed and the test for a change.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/UIRect.h"

namespace Engine {

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// A critically damped spring towards target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the target.
  if ((target - current > 0.0f) == (output > target)) {
    // Landing exactly on the target also brings the velocity to zero. The division needs deltaTime
    // above zero, which LateUpdate checks before calling.
    output = target;
    velocity = (output - target) / deltaTime;
  }
  return output;
}

// How far content pulled overStretching past its edge moves: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // With a view of 100, content pulled 100 past its edge shows 100 * (1 - 1 / 1.55), about 35.5.
  // The result approaches the view's size but does not reach it.
  return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

UIRect* ScrollRect::GetViewRect() const {
  if (UIRect* v = viewport_.Get()) return v;
  return dynamic_cast<UIRect*>(GetTransform());
}

// Both boxes are in the view's local space. Without a view both stay zero; without content only
// the view is filled.
void ScrollRect::ComputeBounds(Bounds& view, Bounds& content) const {
  UIRect* viewRect = GetViewRect();
  UIRect* c = content_.Get();
  view = {};
  content = {};
  if (!viewRect) return;
  Rect vr = viewRect->GetRect();
  view = {vr.min(), vr.max()};
  if (!c) return;
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Matrix4x4 toView = viewRect->GetWorldToLocalMatrix();
  Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  // All four corners are converted, so content that is rotated or scaled against the view gets the
  // box that encloses it.
  for (const Vector3& corner : corners) {
    Vector2 p = toView.MultiplyPoint3x4(corner).xy();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view is treated as the view's size, around its pivot.
  Vector2 size = hi - lo;
  Vector2 center = (lo + hi) * 0.5f;
  Vector2 pivot = c->GetPivot();
  Vector2 excess = view.size() - size;
  for (int axis = 0; axis < 2; ++axis)
    if (At(excess, axis) > 0) {
      // Example: a view 100 wide and content from 0 to 60 with pivot 0 leave an excess of 40. The
      // centre moves from 30 to 50 and the box becomes 0 to 100, so the edge at the pivot stays
      // where it was.
      At(center, axis) -= At(excess, axis) * (At(pivot, axis) - 0.5f);
      At(size, axis) = At(view.size(), axis);
    }
  content = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the further move that closes a gap between content and view after a move by delta. With
// a view from 0 to 100 and content ending at 50, maxOffset is 50 and the content has to go 50 to
// the right. Since ComputeBounds makes content at least as large as the view, a gap opens on one
// side at a time. Gaps up to 0.001 count as rounding.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType_ == MovementType::Unrestricted) return offset;
  Vector2 lo = contentBounds_.min + delta, hi = contentBounds_.max + delta;
  if (horizontal_) {
    float minOffset = viewBounds_.min.x - lo.x;
    float maxOffset = viewBounds_.max.x - hi.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical_) {
    float minOffset = viewBounds_.min.y - lo.y;
    float maxOffset = viewBounds_.max.y - hi.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  UIRect* c = content_.Get();
  if (!c) return;
  Vector2 now = c->GetAnchoredPosition();
  if (!horizontal_) position.x = now.x;
  if (!vertical_) position.y = now.y;
  if (!(position == now)) {
    c->SetAnchoredPosition(position);
    // The bounds follow the move at once, so a later CalculateOffset in the same frame starts from
    // the new place.
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // A finger on the list catches it.
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !IsActiveAndEnabled() || !content_) return;
  UpdateBounds();
  pointerStartLocal_ = {};
  if (UIRect* view = GetViewRect()) view->ScreenPointToLocalPoint(eventData.position, pointerStartLocal_);
  contentStartPosition_ = content_->GetAnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || eventData.button != PointerButton::Left || !IsActiveAndEnabled() || !content_) return;
  UIRect* view = GetViewRect();
  Vector2 local;
  if (!view || !view->ScreenPointToLocalPoint(eventData.position, local)) return;
  UpdateBounds();
  // The position is worked out from the start of the drag rather than added up move by move, so
  // content held back at an edge lines up with the pointer again when it returns.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  // The content's anchored position moves in its parent's space; the drag is measured in the
  // viewport's, which is the same space in the usual set-up (content directly in the viewport).
  Vector2 offset = CalculateOffset(position - content_->GetAnchoredPosition());
  // This puts the content exactly at the edge. Elastic movement then gives back a shrinking part
  // of the overshoot; for unrestricted movement the offset is zero.
  position += offset;
  if (movementType_ == MovementType::Elastic) {
    Vector2 viewSize = viewBounds_.size();
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !content_) return;
  UpdateBounds();
  Vector2 delta = eventData.scrollDelta;
  // The wheel turned down scrolls the content up, towards its end.
  delta.y *= -1;
  // With one free axis, the larger wheel component drives it, so a sideways wheel can scroll a
  // vertical list.
  if (vertical_ && !horizontal_) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (eventData.IsScrolling()) scrolling_ = true;
  Vector2 position = content_->GetAnchoredPosition() + delta * scrollSensitivity_;
  if (movementType_ == MovementType::Clamped) position += CalculateOffset(position - content_->GetAnchoredPosition());
  SetContentAnchoredPosition(position);
}

float ScrollRect::NormalizedPosition(int axis) const {
  Bounds view, content;
  ComputeBounds(view, content);
  float contentSize = At(content.size(), axis), viewSize = At(view.size(), axis);
  // Content that fits has no range to divide by, so the answer is just 0 or 1.
  if (contentSize <= viewSize || Mathf::Approximately(contentSize, viewSize))
    return At(view.min, axis) > At(content.min, axis) ? 1.0f : 0.0f;
  // Example: a view from 0 to 100 and content from -50 to 250 give (0 + 50) / (300 - 100) = 0.25.
  // 0 means the lower edges meet, 1 the upper ones.
  return (At(view.min, axis) - At(content.min, axis)) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  SetNormalizedPosition(p.x, 0);
  SetNormalizedPosition(p.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  UIRect* c = content_.Get();
  if (!c) return;
  UpdateBounds();
  float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
  // The reverse of NormalizedPosition: with 200 hidden and a value of 0.25, the content's lower
  // edge belongs 50 below the view's.
  float contentMin = At(viewBounds_.min, axis) - value * hidden;
  Vector2 anchored = c->GetAnchoredPosition();
  float target = At(anchored, axis) + contentMin - At(contentBounds_.min, axis);
  if (std::fabs(At(anchored, axis) - target) > 0.01f) {
    At(anchored, axis) = target;
    // Written directly, not through SetContentAnchoredPosition, so it also moves an axis that is
    // closed to scrolling.
    c->SetAnchoredPosition(anchored);
    // Speed left over would carry the content away from the place just set.
    At(velocity_, axis) = 0;
    UpdateBounds();
  }
}

void ScrollRect::UpdatePrevData() {
  prevPosition_ = content_ ? content_->GetAnchoredPosition() : Vector2{};
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
}

void ScrollRect::OnEnable() {
  UpdateBounds();
  // Recording the state here keeps the first LateUpdate from reporting a change when nothing has
  // moved since.
  UpdatePrevData();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  UIRect* c = content_.Get();
  if (!c) return;
  UpdateBounds();
  float deltaTime = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (deltaTime > 0 && !dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
    Vector2 position = c->GetAnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType_ == MovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(velocity_, axis);
        // A wheel turn in this frame makes the spring three times slower, so it does not pull back
        // at full strength against the wheel.
        float smoothTime = scrolling_ ? elasticity_ * 3.0f : elasticity_;
        float now = At(c->GetAnchoredPosition(), axis);
        At(position, axis) = SmoothDamp(now, now + At(offset, axis), speed, smoothTime, deltaTime);
        if (std::fabs(speed) < 1) speed = 0;
        At(velocity_, axis) = speed;
      } else if (inertia_) {
        // The rate is the share of speed left after one second, whatever the frame rate: at 0.25,
        // a speed of 200 falls to 100 in half a second. Below 1 it is cut to zero, as it would
        // otherwise never quite stop.
        At(velocity_, axis) *= std::pow(decelerationRate_, deltaTime);
        if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
        At(position, axis) += At(velocity_, axis) * deltaTime;
      } else {
        At(velocity_, axis) = 0;
      }
    }
    if (movementType_ == MovementType::Clamped) {
      Vector2 clampOffset = CalculateOffset(position - c->GetAnchoredPosition());
      position += clampOffset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia_ && deltaTime > 0) {
    Vector2 newVelocity = (c->GetAnchoredPosition() - prevPosition_) / deltaTime;
    // Blending evens out jerky frames: at 0.02 seconds a frame, a fifth of the new speed is taken
    // in each time. The result is what inertia starts from after the release.
    velocity_ = Vector2::Lerp(velocity_, newVelocity, deltaTime * 10);
  }
  scrolling_ = false;
  if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
      !(c->GetAnchoredPosition() == prevPosition_)) {
    // The state is recorded before the event, so a handler that moves the content is noticed in
    // the next LateUpdate.
    UpdatePrevData();
    onValueChanged.Invoke(GetNormalizedPosition());
  }
}

}  // namespace Engine
