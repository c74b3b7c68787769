#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/scene/Component.h"
#include "engine/scene/OwnedList.h"

namespace Engine {

// Placement of a scene object and its place in the hierarchy. A transform owns its children's
// objects; root objects are owned by their scene.
class Transform : public Component {
 public:
  static constexpr std::string_view TypeName = "Transform";
  template <class V>
  static void Fields(V& v) {
    v("localPosition", &Transform::localPosition_);
    v("localRotation", &Transform::localRotation_);
    v("localScale", &Transform::localScale_);
  }

  ~Transform() override;

  Transform* GetParent() const { return parent_; }
  Transform* GetRoot();
  // worldPositionStays keeps the world placement; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetChildCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  // A child by name, or a path of names "A/B/C" below this one; inactive ones included.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;

  Vector3 GetLocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion GetLocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion r);
  Vector3 GetLocalEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 GetLocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  Vector3 GetPosition() const;
  void SetPosition(Vector3 p);
  Quaternion GetRotation() const;
  void SetRotation(Quaternion r);
  Vector3 GetEulerAngles() const { return GetRotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  // Turns the forward (+z) axis towards a world point; nothing happens when the point is here.
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
  Vector3 GetForward() const { return GetRotation() * Vector3::forward(); }
  // World scale, as well as a scale can be read through rotations.
  Vector3 GetLossyScale() const;

  // Kept from one call to the next while nothing above or here moves.
  const Matrix4x4& GetLocalToWorldMatrix() const;
  Matrix4x4 GetWorldToLocalMatrix() const { return GetLocalToWorldMatrix().Inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return GetLocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return GetWorldToLocalMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return GetRotation() * d; }

  const OwnedList<SceneObject>& Children() const { return children_; }

  void OnFieldsWritten() override { MarkMoved(); }

 protected:
  // Called after the local placement changed (UI rectangles recompute their layout).
  virtual void OnPlacementChanged() {}

 private:
  friend class SceneObject;
  friend class World;
  // The kept world matrix of this transform and of everything below it is out of date. A stale
  // transform has only stale ones below it, so the walk stops at the first stale one.
  void MarkMoved();
  void SetParentLink(Transform* parent) {
    parent_ = parent;
    MarkMoved();
  }
  Transform* parent_ = nullptr;
  OwnedList<SceneObject> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  mutable Matrix4x4 localToWorld_;
  mutable bool worldStale_ = true;
};

}  // namespace Engine
