#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Engine {

class Scene;

// An object of a scene: a name, its own active flag, a layer, a transform (or a UI rectangle)
// and an ordered list of components, the transform first.
class SceneObject : public Object {
 public:
  explicit SceneObject(std::string name, std::unique_ptr<Transform> transform = nullptr);
  ~SceneObject() override;

  // A new object in the active scene, or under the given parent.
  static SceneObject* Create(std::string name, Transform* parent = nullptr);
  // A new object in no scene: never active, its components get no hooks (templates are built so).
  static std::unique_ptr<SceneObject> CreateDetached(std::string name, std::unique_ptr<Transform> transform = nullptr);
  // An active object by name anywhere in the loaded scenes, or by a path "A/B/C" from a root.
  static SceneObject* Find(std::string_view path);

  Transform* GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }
  bool IsActive() const { return activeSelf_; }
  void SetActive(bool active);
  bool IsActiveInHierarchy() const { return activeInHierarchy_; }
  // Destroyed at the end of this frame.
  bool IsDestroyPending() const { return destroyPending_; }
  int GetLayer() const { return layer_; }
  void SetLayer(int layer);

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c), ComponentType::Of<T>());
    return raw;
  }
  // For documents and scripts; none when the type cannot be made by name.
  Component* AddComponent(const ComponentType& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform_->Children())
      if (auto* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->GetParent())
      if (auto* c = t->GetSceneObject()->template GetComponent<T>()) return c;
    return nullptr;
  }
  // By the type's registered name.
  Component* GetComponent(std::string_view typeName) const;
  const OwnedList<Component>& Components() const { return components_; }

 private:
  friend class World;
  friend class OwnedList<SceneObject>;
  void Attach(std::unique_ptr<Component> c, const ComponentType& type);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  OwnedList<Component> components_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyPending_ = false;
  size_t listSlot_ = 0;  // its place among its siblings
};

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

}  // namespace Engine
