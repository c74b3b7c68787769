#pragma once

#include <exception>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

// Sends UI events to the components of objects that take them (implement the handler
// interface and are active and enabled). A handler that throws is logged and the others
// still run, so one faulty handler never leaves a gesture half done.
class EventDispatch {
 public:
  // Whether the object has a component that takes events of handler type H.
  template <class H>
  static bool CanHandle(const SceneObject* object) {
    if (!object) return false;
    for (auto& c : object->Components())
      if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
  }

  // The object itself or its nearest ancestor that takes events of type H; none when none does.
  template <class H>
  static SceneObject* GetEventHandler(SceneObject* start) {
    for (Transform* t = start ? start->GetTransform() : nullptr; t; t = t->GetParent())
      if (CanHandle<H>(t->GetSceneObject())) return t->GetSceneObject();
    return nullptr;
  }

  // Calls method on every taker on target; false when there is none.
  template <class H, class D>
  static bool Execute(SceneObject* target, std::type_identity_t<D>& data, void (H::*method)(D&)) {
    if (!target) return false;
    std::vector<Ref<Component>> takers;
    for (auto& c : target->Components())
      if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) takers.emplace_back(c.get());
    for (auto& ref : takers) {
      Component* c = ref.Get();
      if (!c || !c->IsActiveAndEnabled()) continue;
      try {
        (dynamic_cast<H*>(c)->*method)(data);
      } catch (const std::exception& e) {
        Log::ErrorFormat("UI event handler {0} on '{1}' failed: {2}", c->GetType().name,
                         c->GetSceneObject() ? c->GetSceneObject()->GetName() : std::string("?"), e.what());
      }
    }
    return !takers.empty();
  }

  // Executes on the nearest object from root upwards that takes the event; that object, or none.
  template <class H, class D>
  static SceneObject* ExecuteHierarchy(SceneObject* root, std::type_identity_t<D>& data, void (H::*method)(D&)) {
    SceneObject* handler = GetEventHandler<H>(root);
    if (handler) Execute<H, D>(handler, data, method);
    return handler;
  }
};

}  // namespace Engine
