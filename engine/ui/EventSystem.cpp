/*
 * Tracks which event system is current, moves the selection between objects and drives pointer
 * processing. Enabled systems sit in a shared list whose front is the current one; each frame only
 * that one lets its pointer module process input. Selection changes go out through EventDispatch,
 * while raycasts and pointer queries are passed on to UIRaycaster and the module.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/EventDispatch.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/PointerModule.h"
#include "engine/ui/UIRaycaster.h"

namespace Engine {

namespace {
// Live event systems; the first is the current one.
struct EventSystemState {
  std::vector<Ref<EventSystem>> live;
};
EventSystemState& State() {
  static EventSystemState state;
  static bool registered = ResetRegistry::Add("EventSystem", [] { State() = EventSystemState{}; });
  (void)registered;
  return state;
}
}  // namespace

EventSystem* EventSystem::current() {
  auto& live = State().live;
  std::erase_if(live, [](const Ref<EventSystem>& r) { return !r; });
  return live.empty() ? nullptr : live.front().Get();
}

void EventSystem::SetCurrent(EventSystem* eventSystem) {
  auto& live = State().live;
  auto it = std::find(live.begin(), live.end(), eventSystem);
  if (it == live.end()) {
    Log::Warning("EventSystem.SetCurrent: the event system is not live");
    return;
  }
  // Copied before the erase, which invalidates the iterator.
  Ref<EventSystem> chosen = *it;
  live.erase(it);
  live.insert(live.begin(), chosen);
}

void EventSystem::SetSelectedGameObject(SceneObject* selected, BaseEventData* eventData) {
  // Handlers run in the middle of the change below, so a nested call would alter selected_ under
  // it; it is refused instead.
  if (selecting_) {
    Log::Error("EventSystem: cannot select an object while another selection is in progress");
    return;
  }
  if (selected == selected_.Get()) return;
  selecting_ = true;
  BaseEventData own(this);
  BaseEventData& data = eventData ? *eventData : own;
  SceneObject* old = selected_.Get();
  // Deselect handlers still see the old object as the selection; select handlers, called after the
  // assignment, already see the new one.
  EventDispatch::Execute<DeselectHandler, BaseEventData>(old, data, &DeselectHandler::OnDeselect);
  selected_ = selected;
  EventDispatch::Execute<SelectHandler, BaseEventData>(selected, data, &SelectHandler::OnSelect);
  selecting_ = false;
}

PointerModule* EventSystem::GetPointerModule() const { return GetComponent<PointerModule>(); }

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
  return UIRaycaster::RaycastAll(screenPoint);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  PointerModule* module = GetPointerModule();
  return module && module->IsPointerOverGameObject(pointerId);
}

void EventSystem::OnEnable() {
  State().live.emplace_back(this);
  Input::EnsureSampling();
  if (!GetPointerModule()) GetSceneObject()->AddComponent<PointerModule>();
}

void EventSystem::OnDisable() {
  // If this system was at the front, the next one in the list becomes current.
  std::erase_if(State().live, [this](const Ref<EventSystem>& r) { return !r || r.Get() == this; });
}

void EventSystem::Update() {
  if (current() != this) return;
  if (PointerModule* module = GetPointerModule(); module && module->IsActiveAndEnabled()) module->Process();
}

}  // namespace Engine
