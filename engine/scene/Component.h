#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/scene/ComponentType.h"

namespace Engine {

class SceneObject;
class Transform;

// Something attached to a scene object. The lifecycle hooks are called by the world only:
// Awake when the object is first active in the hierarchy, OnEnable/OnDisable as it becomes
// live or stops being live, Start once before the first Update, OnDestroy before removal.
class Component : public Object {
 public:
  static constexpr std::string_view TypeName = "Component";
  ~Component() override;

  SceneObject* GetSceneObject() const { return object_; }
  Transform* GetTransform() const;
  const ComponentType& GetType() const { return *type_; }
  template <class T>
  T* GetComponent() const;

  // Enabled and on an object active in the hierarchy, with OnEnable run.
  bool IsActiveAndEnabled() const { return live_; }
  bool HasAwoken() const { return awoken_; }
  bool HasStarted() const { return started_; }
  bool IsDestroyPending() const { return destroyPending_; }
  // Only behaviours can be disabled.
  virtual bool IsEnabledSelf() const { return true; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnTransformParentChanged() {}

 private:
  friend class World;
  friend class SceneObject;
  friend struct ComponentType;
  SceneObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyPending_ = false;
  int32_t updateSlot_ = -1;
  int32_t lateUpdateSlot_ = -1;
  int32_t startSlot_ = -1;  // its place in the world's start queue while queued
};

template <class T>
const ComponentType& ComponentType::Of() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
  static const ComponentType type = [] {
    ComponentType t;
    t.name = std::string(T::TypeName);
    t.cppType = &typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      t.create = []() -> std::unique_ptr<Component> {
        auto c = std::make_unique<T>();
        c->type_ = &Of<T>();
        return c;
      };
    t.readFields = &ComponentTypeDetail::ReadFields<T>;
    t.copyFields = &ComponentTypeDetail::CopyFields<T>;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.hooks |= HookUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) t.hooks |= HookLateUpdate;
    t.update = [](Component& c) { static_cast<T&>(c).T::Update(); };
    t.lateUpdate = [](Component& c) { static_cast<T&>(c).T::LateUpdate(); };
    return t;
  }();
  return type;
}

}  // namespace Engine
