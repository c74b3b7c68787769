#pragma once

#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/UIRect.h"

namespace Engine {

// A scroll view: the content rectangle moves inside the viewport (the scroll view's own
// rectangle when none is set) by left-button drags and the mouse wheel, horizontally and/or
// vertically. Elastic movement lets the content be pulled past its edges with growing
// resistance and springs it back after the drag; clamped movement stops it at the edges. After
// a drag the content keeps moving with its velocity, slowing down (inertia). onValueChanged is
// raised with the normalised position whenever the content or the bounds moved in a frame.
//
// The normalised position is 0 when the content's left (bottom) edge is at the viewport's
// left (bottom) edge and 1 at the other end.
class ScrollRect : public Behaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  static constexpr std::string_view TypeName = "ScrollRect";
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  template <class V>
  static void Fields(V& v) {
    v("content", &ScrollRect::content_);
    v("viewport", &ScrollRect::viewport_);
    v("horizontal", &ScrollRect::horizontal_);
    v("vertical", &ScrollRect::vertical_);
    v("movementType", &ScrollRect::movementType_);
    v("elasticity", &ScrollRect::elasticity_);
    v("inertia", &ScrollRect::inertia_);
    v("decelerationRate", &ScrollRect::decelerationRate_);
    v("scrollSensitivity", &ScrollRect::scrollSensitivity_);
  }

  Event<Vector2> onValueChanged;

  UIRect* GetContent() const { return content_.Get(); }
  void SetContent(UIRect* content) { content_ = content; }
  UIRect* GetViewport() const { return viewport_.Get(); }
  void SetViewport(UIRect* viewport) { viewport_ = viewport; }
  // The viewport, or the scroll view's own rectangle.
  UIRect* GetViewRect() const;
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool on) { horizontal_ = on; }
  bool IsVertical() const { return vertical_; }
  void SetVertical(bool on) { vertical_ = on; }
  MovementType GetMovementType() const { return movementType_; }
  void SetMovementType(MovementType t) { movementType_ = t; }
  // Seconds the elastic spring-back takes, roughly.
  float GetElasticity() const { return elasticity_; }
  void SetElasticity(float e) { elasticity_ = e; }
  bool GetInertia() const { return inertia_; }
  void SetInertia(bool on) { inertia_ = on; }
  // The share of the velocity kept after one second.
  float GetDecelerationRate() const { return decelerationRate_; }
  void SetDecelerationRate(float r) { decelerationRate_ = r; }
  float GetScrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

  // Content units per second.
  Vector2 GetVelocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  Vector2 GetNormalizedPosition() const { return {GetHorizontalNormalizedPosition(), GetVerticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 p);
  float GetHorizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float GetVerticalNormalizedPosition() const { return NormalizedPosition(1); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };

  // The viewport's rectangle and the content's bounds in the viewport's space; content smaller
  // than the viewport counts as filling it, placed by its pivot.
  void ComputeBounds(Bounds& view, Bounds& content) const;
  void UpdateBounds() { ComputeBounds(viewBounds_, contentBounds_); }
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  void UpdatePrevData();

  Ref<UIRect> content_;
  Ref<UIRect> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  MovementType movementType_ = MovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1;

  Vector2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;
  Vector2 pointerStartLocal_;
  Vector2 contentStartPosition_;
  Bounds viewBounds_, contentBounds_;
  Bounds prevViewBounds_, prevContentBounds_;
  Vector2 prevPosition_;
};

}  // namespace Engine
