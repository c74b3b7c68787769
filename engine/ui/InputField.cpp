#include "engine/ui/InputField.h"

#include "engine/ui/Text.h"

namespace Engine {

void InputField::SetText(std::string text) {
  if (Text* label = textComponent_.Get()) label->SetText(text);
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (!IsActiveAndEnabled() || !IsInteractable() || focused_) return;
  activatePending_ = true;
}

void InputField::DeactivateInputField() {
  activatePending_ = false;
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect(BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::LateUpdate() {
  if (!activatePending_) return;
  activatePending_ = false;
  focused_ = true;
}

}  // namespace Engine
