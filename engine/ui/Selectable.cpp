/*
 * Turns pointer and selection events into the flags the header's getters report, and asks the
 * event system for the selection on a left press. The selection flag is not set by the request
 * itself but in OnSelect.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"

namespace Engine {

void Selectable::Select() {
  // A request made while the event system is already selecting is dropped, not queued.
  if (EventSystem* es = EventSystem::current(); es && !es->IsAlreadySelecting())
    es->SetSelectedGameObject(GetSceneObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (IsInteractable()) {
    EventSystem* es = eventData.GetEventSystem();
    if (es && !es->IsAlreadySelecting()) es->SetSelectedGameObject(GetSceneObject(), &eventData);
  }
  // Recorded even when the control is not interactable.
  pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button == PointerButton::Left) pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

void Selectable::OnDisable() {
  pointerInside_ = false;
  pointerDown_ = false;
  hasSelection_ = false;
}

}  // namespace Engine
