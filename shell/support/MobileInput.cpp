#include "shell/support/MobileInput.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"

namespace Vestan::Support {

void MobileInput::Start() { input = GetComponent<Engine::InputField>(); }

void MobileInput::OnPointerDown(Engine::PointerEventData&) {
  Engine::InputField* field = input.Get();
  if (field && field->IsFocused()) endPending_ = true;
}

// The field's own press handler may run after this one and select it again, so the selection
// is cleared once the frame's updates, the press among them, are done.
void MobileInput::LateUpdate() {
  if (!endPending_) return;
  endPending_ = false;
  Engine::EventSystem* events = Engine::EventSystem::current();
  Engine::InputField* field = input.Get();
  if (events && field && events->GetCurrentSelectedGameObject() == field->GetSceneObject())
    events->SetSelectedGameObject(nullptr);
}

}  // namespace Vestan::Support
