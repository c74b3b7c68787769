/*
 * Keeps a value inside its range, shows it through the anchors of the fill and handle, and turns
 * pointer places back into a value. The setters for the value and its range go through Set, which
 * clamps, ignores an unchanged value, updates the visuals and then notifies. Pointer input arrives
 * there through UpdateDrag and SetNormalizedValue.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/ui/PointerEventData.h"
#include "engine/ui/UIRect.h"

namespace Engine {

namespace {
float& AxisOf(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

float Slider::ClampValue(float v) const {
  // The range may run backwards: a minimum of 10 and a maximum of 0 still clamps to 0..10.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = Mathf::Clamp(v, lo, hi);
  return wholeNumbers_ ? std::round(v) : v;
}

float Slider::GetValue() const { return ClampValue(value_); }

float Slider::GetNormalizedValue() const {
  // Equal ends would divide by zero below. A backwards range works: 8 between 10 and 0 gives -2 /
  // -10 = 0.2.
  if (Mathf::Approximately(minValue_, maxValue_)) return 0;
  return Mathf::Clamp01((GetValue() - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float value) {
  SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(value)));
}

void Slider::Set(float value, bool notify) {
  float v = ClampValue(value);
  if (v == value_) return;
  value_ = v;
  // Done before the event, so listeners find the visuals already matching the value.
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(v);
}

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  // Needed even when Set finds the value unchanged: 5 in 0..10 sits at 0.5, but at 0.25 once the
  // maximum is 20.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Slider::SetFillRect(UIRect* rect) {
  fillRect_ = rect;
  UpdateVisuals();
}

void Slider::SetHandleRect(UIRect* rect) {
  handleRect_ = rect;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  int axis = AxisIndex();
  float n = GetNormalizedValue();
  if (UIRect* fill = fillRect_.Get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    // A reversed fill grows from the far end: 0.25 spans the anchors 0.75 to 1.
    if (Reversed())
      AxisOf(lo, axis) = 1 - n;
    else
      AxisOf(hi, axis) = n;
    fill->SetAnchorMin(lo);
    fill->SetAnchorMax(hi);
  }
  if (UIRect* handle = handleRect_.Get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    AxisOf(lo, axis) = AxisOf(hi, axis) = Reversed() ? 1 - n : n;
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
  UIRect* track = handleRect_ ? handleRect_->GetParentRect() : (fillRect_ ? fillRect_->GetParentRect() : nullptr);
  if (!track) return;
  Vector2 local;
  if (!track->ScreenPointToLocalPoint(eventData.position, local)) return;
  Rect r = track->GetRect();
  int axis = AxisIndex();
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0) return;
  // Local coordinates are measured from the pivot, so the rectangle's lower edge is taken off
  // first: with x -50 and width 200, a local 0 gives 50 / 200 = 0.25.
  float t = Mathf::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / size);
  SetNormalizedValue(Reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(eventData);
  UpdateDrag(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) {
  // A slider follows the finger at once, not after the drag threshold.
  eventData.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(eventData);
}

void Slider::OnEnable() {
  // Clamps the stored value without raising onValueChanged.
  value_ = ClampValue(value_);
  UpdateVisuals();
}

}  // namespace Engine
