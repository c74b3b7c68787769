/*
 * Reads the selection through the event system; with no system, the selected object is null.
 */
#include "engine/ui/PointerEventData.h"

#include "engine/ui/EventSystem.h"

namespace Engine {

SceneObject* BaseEventData::GetSelectedObject() const {
  return eventSystem_ ? eventSystem_->GetCurrentSelectedGameObject() : nullptr;
}

PointerEventData::PointerEventData() : BaseEventData(EventSystem::current()) {}

}  // namespace Engine
