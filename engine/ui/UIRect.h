#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Rect.h"
#include "engine/scene/Transform.h"

namespace Engine {

class SceneObject;

// The transform of a UI element: a rectangle placed relative to its parent's rectangle.
//
// The anchors (anchorMin, anchorMax) are points of the parent's rectangle in fractions of its
// size; the rectangle's size is the anchors' span plus sizeDelta, and its pivot (a fraction
// of its own size) sits at anchoredPosition from the pivot-weighted point between the anchors.
// The local position's x and y follow from these and the parent's rectangle and are kept up
// to date (when the parent's size changes, too); setting the local position moves the
// anchored position. A UIRect whose parent is not a UIRect sees a parent rectangle of size 0
// at the parent's origin, so its size is its sizeDelta.
class UIRect : public Transform {
 public:
  static constexpr std::string_view TypeName = "UIRect";
  template <class V>
  static void Fields(V& v) {
    Transform::Fields(v);
    v("anchorMin", &UIRect::anchorMin_);
    v("anchorMax", &UIRect::anchorMax_);
    v("anchoredPosition", &UIRect::anchoredPosition_);
    v("sizeDelta", &UIRect::sizeDelta_);
    v("pivot", &UIRect::pivot_);
  }

  enum class Axis { Horizontal = 0, Vertical = 1 };

  // A new live object with a UIRect, in the active scene or under parent.
  static SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  // A new detached object with a UIRect (for templates).
  static std::unique_ptr<SceneObject> CreateDetachedObject(std::string name);

  Vector2 GetAnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 GetAnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 GetPivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 GetSizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  Vector2 GetAnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v);
  // The lower-left and upper-right corners relative to the anchors.
  Vector2 GetOffsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 GetOffsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Makes the rectangle size long along the axis, keeping the anchors (changes sizeDelta).
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space, relative to the pivot.
  Rect GetRect() const;
  UIRect* GetParentRect() const;
  // The four corners in world space: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 corners[4]) const;

  // A screen point (pixels from the bottom-left corner) in this rectangle's local space, through
  // the canvas above it; false when there is no canvas or the point cannot be mapped.
  bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const;
  bool ContainsScreenPoint(Vector2 screenPoint) const;

  // Places the local position from the anchored position and the parent's rectangle, tells
  // the object's components when the size changed and lays out child rectangles when the
  // rectangle changed.
  void ApplyLayout();

  void OnEnable() override;
  void OnFieldsWritten() override;
  void OnTransformParentChanged() override;

 protected:
  void OnPlacementChanged() override;

 private:
  Rect ParentRect() const;
  Vector2 AnchorReference(const Rect& parent) const;
  void NotifySizeChanged();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};
  Vector2 pivot_{0.5f, 0.5f};
  Rect lastRect_;
  bool laidOut_ = false;
  bool placing_ = false;
};

}  // namespace Engine
