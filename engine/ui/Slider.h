#pragma once

#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIRect.h"

namespace Engine {

// A value between minValue and maxValue shown by a fill rectangle (its anchors span the filled
// part of its parent) and a handle (anchored at the value). Pressing or dragging on the slider
// sets the value from the pointer's place along the handle's (or the fill's) parent.
class Slider : public Selectable, public InitializePotentialDragHandler, public DragHandler {
 public:
  static constexpr std::string_view TypeName = "Slider";
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  template <class V>
  static void Fields(V& v) {
    Selectable::Fields(v);
    v("fillRect", &Slider::fillRect_);
    v("handleRect", &Slider::handleRect_);
    v("direction", &Slider::direction_);
    v("minValue", &Slider::minValue_);
    v("maxValue", &Slider::maxValue_);
    v("wholeNumbers", &Slider::wholeNumbers_);
    v("value", &Slider::value_);
  }

  Event<float> onValueChanged;

  float GetValue() const;
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  float GetNormalizedValue() const;
  void SetNormalizedValue(float value);
  float GetMinValue() const { return minValue_; }
  void SetMinValue(float v);
  float GetMaxValue() const { return maxValue_; }
  void SetMaxValue(float v);
  bool GetWholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool whole);
  Direction GetDirection() const { return direction_; }
  void SetDirection(Direction d);
  UIRect* GetFillRect() const { return fillRect_.Get(); }
  void SetFillRect(UIRect* rect);
  UIRect* GetHandleRect() const { return handleRect_.Get(); }
  void SetHandleRect(UIRect* rect);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEnable() override;

 private:
  float ClampValue(float v) const;
  void Set(float value, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  bool Reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
  int AxisIndex() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }

  Ref<UIRect> fillRect_;
  Ref<UIRect> handleRect_;
  Direction direction_ = Direction::LeftToRight;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

}  // namespace Engine
