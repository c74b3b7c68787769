#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/core/DrawChanges.h"
#include "engine/core/Object.h"
#include "engine/scene/ComponentType.h"

namespace Engine {

class Behaviour;
class SceneObject;
class Transform;

// The life of a component, one state at a time. Only the world moves it, each step in one
// function, which runs the hook named:
//   Created  -> Awoken     Awake, when its object is first active      World::Activate, World::OnAttached
//   Awoken   -> Enabled    OnEnable, enabled on an active object       World::EnableComponent (queues Start)
//   Enabled  -> Started    Start, before its first Update              World::RunStarts
//   Enabled  -> Awoken     OnDisable before Start ran                  World::DisableComponent
//   Started  -> Disabled   OnDisable                                   World::DisableComponent
//   Disabled -> Started    OnEnable again (Start never runs twice)     World::EnableComponent
//   any      -> Destroyed  OnDestroy when it had awoken; nothing after  World::CallDestroyHooks,
//                                                                        World::DestroyComponentNow
// Beside the state, two marks: destroy pending (World::Destroy asked for it; the end of the frame
// removes it, and until then it wakes and enables no more) and start queued (it stands in the
// world's start queue, so a quick disable and enable queues it once).
enum class ComponentState : uint8_t { Created, Awoken, Enabled, Started, Disabled, Destroyed };

// Something attached to a scene object. The lifecycle hooks are called by the world only:
// Awake when the object is first active in the hierarchy, OnEnable/OnDisable as it becomes
// live or stops being live, Start once before the first Update, OnDestroy before removal.
class Component : public Object {
 public:
  static constexpr std::string_view TypeName = "Component";
  ~Component() override;

  SceneObject* GetSceneObject() const { return object_; }
  // Its object's, kept here: every drawing reads it, and an object's transform never changes.
  Transform* GetTransform() const { return transform_; }
  const ComponentType& GetType() const { return *type_; }
  template <class T>
  T* GetComponent() const;

  ComponentState GetState() const { return state_; }
  // Enabled and on an object active in the hierarchy, with OnEnable run.
  bool IsActiveAndEnabled() const { return state_ == ComponentState::Enabled || state_ == ComponentState::Started; }
  bool HasAwoken() const { return state_ != ComponentState::Created && state_ != ComponentState::Destroyed; }
  bool HasStarted() const { return state_ == ComponentState::Started || state_ == ComponentState::Disabled; }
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
  // Its transform, or one above it, moved (called for types that override it).
  virtual void OnPlacementMoved() {}
  // After a document, a copy or the script wrote declared fields straight into the members.
  // What they alter is not known here: anything drawn may change.
  virtual void OnFieldsWritten() { DrawChanges::Note(); }

 private:
  friend class World;
  friend class SceneObject;
  friend struct ComponentType;
  template <class>
  friend class OwnedList;
  SceneObject* object_ = nullptr;
  Transform* transform_ = nullptr;
  const ComponentType* type_ = nullptr;
  ComponentState state_ = ComponentState::Created;
  bool startQueued_ = false;
  bool destroyPending_ = false;
  int32_t updateSlot_ = -1;
  int32_t lateUpdateSlot_ = -1;
  int32_t startSlot_ = -1;  // its place in the world's start queue while queued
  size_t listSlot_ = 0;     // its place among its object's components
};

template <class T>
const ComponentType& ComponentType::Of() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
  static const ComponentType type = [] {
    ComponentType t;
    t.name = std::string(T::TypeName);
    t.cppType = &typeid(T);
    t.isTransform = std::is_base_of_v<Transform, T>;
    t.isBehaviour = std::is_base_of_v<Behaviour, T>;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      t.create = []() -> std::unique_ptr<Component> {
        auto c = std::make_unique<T>();
        c->type_ = &Of<T>();
        return c;
      };
    t.readFields = &ComponentTypeDetail::ReadFields<T>;
    t.copyFields = &ComponentTypeDetail::CopyFields<T>;
    t.describeFields = &ComponentTypeDetail::DescribeFields<T>;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.hooks |= HookUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) t.hooks |= HookLateUpdate;
    if (!std::is_same_v<decltype(&T::OnPlacementMoved), void (Component::*)()>) t.hooks |= HookPlacementMoved;
    t.update = [](Component& c) { static_cast<T&>(c).T::Update(); };
    t.lateUpdate = [](Component& c) { static_cast<T&>(c).T::LateUpdate(); };
    return t;
  }();
  return type;
}

}  // namespace Engine
