/*
 * Edits a UTF-8 string and moves the input focus in two steps: a selection sets activatePending_,
 * then LateUpdate sets focused_ and records this field. Deselecting or disabling clears both flags
 * at once.
 */
#include "engine/ui/InputField.h"

#include "engine/core/ResetRegistry.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace {
Ref<InputField>& FocusedRef() {
  static Ref<InputField> focused;
  static bool registered = ResetRegistry::Add("InputField.focused", [] { FocusedRef().Reset(); });
  (void)registered;
  return focused;
}
}  // namespace

InputField* InputField::Focused() {
  InputField* f = FocusedRef().Get();
  // Deactivating leaves the stored handle in place, so the flag decides whether the field still
  // counts.
  return f && f->focused_ ? f : nullptr;
}

void InputField::TypeText(std::string_view utf8) {
  if (utf8.empty()) return;
  SetText(text_ + std::string(utf8));
}

void InputField::DeleteBackward() {
  if (text_.empty()) return;
  // For "aé" (bytes 61 C3 A9) end starts at 2, steps back from A9 to C3 at 1, and "a" is kept.
  size_t end = text_.size() - 1;
  // Step back over continuation bytes to the start of the last character.
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  SetText(text_.substr(0, end));
}

void InputField::SetText(std::string text) {
  // Runs before the equality test, so a label showing something else is refreshed even when the
  // text is unchanged.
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
  // Cleared before the event, so a listener that deactivates the field again does not raise it
  // twice.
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
  FocusedRef() = this;
}

}  // namespace Engine
