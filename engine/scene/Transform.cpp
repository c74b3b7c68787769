/*
 * Stores placement as local position, rotation and scale, and derives world values from them on
 * request. The local setters mark the world matrix stale through the subtree and then call
 * OnPlacementChanged; the matrix is rebuilt when next read. World setters convert into the
 * parent's space and go through the local setters. Changes to the hierarchy itself are handed to
 * World, which holds the ownership lists.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Engine {

Transform::~Transform() = default;

Transform* Transform::GetRoot() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  World::Current().Reparent(*GetSceneObject(), parent, worldPositionStays);
}

int Transform::GetChildCount() const { return static_cast<int>(children_.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[index]->GetTransform();
}

int Transform::GetSiblingIndex() const { return World::Current().SiblingIndex(*GetSceneObject()); }

void Transform::SetSiblingIndex(int index) { World::Current().SetSiblingIndex(*GetSceneObject(), index); }

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty names are skipped, so "A//B/" finds the same as "A/B".
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (auto& child : t->children_)
      if (child->GetName() == name) {
        // The first child of that name wins; a later namesake is not tried if the rest of the path
        // fails below this one.
        next = child->GetTransform();
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  // A path with no names in it, such as "/", yields null rather than this transform.
  return t == this ? nullptr : const_cast<Transform*>(t);
}

// Counts a transform as its own child, which Reparent relies on to refuse putting an object under
// itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::MarkMoved() {
  if (worldStale_) return;
  worldStale_ = true;
  // What it places hears of it: renderers and graphics are built again where they lie.
  if (SceneObject* o = GetSceneObject())
    for (const auto& c : o->Components())
      if (c->GetType().hooks & HookPlacementMoved) c->OnPlacementMoved();
  for (auto& child : children_) child->GetTransform()->MarkMoved();
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkMoved();
  OnPlacementChanged();
}

void Transform::SetLocalRotation(Quaternion r) {
  localRotation_ = r.Normalized();
  MarkMoved();
  OnPlacementChanged();
}

void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkMoved();
  OnPlacementChanged();
}

const Matrix4x4& Transform::GetLocalToWorldMatrix() const {
  if (worldStale_) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // Reading the parent's matrix first refreshes every stale ancestor, which keeps the rule that
    // nothing fresh lies below a stale transform.
    localToWorld_ = parent_ ? parent_->GetLocalToWorldMatrix() * local : local;
    worldStale_ = false;
  }
  return localToWorld_;
}

Vector3 Transform::GetPosition() const {
  if (!parent_) return localPosition_;
  const Matrix4x4& m = GetLocalToWorldMatrix();
  return {m.m[12], m.m[13], m.m[14]};
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->GetWorldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

Quaternion Transform::GetRotation() const { return parent_ ? parent_->GetRotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion r) {
  // Undoes the parent's rotation, so that parent times local gives r again in GetRotation.
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->GetRotation()) * r : r);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 direction = worldPosition - GetPosition();
  if (direction.Normalized() == Vector3{}) return;
  SetRotation(Quaternion::LookRotation(direction, worldUp));
}

Vector3 Transform::GetLossyScale() const {
  Vector3 s = localScale_;
  // Multiplies axis by axis and ignores rotation: a local (3, 1, 1) under a parent of (2, 2, 2)
  // gives (6, 2, 2).
  for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

}  // namespace Engine
