/*
 * Looks the label up on first use and keeps it in textField; while none is found, each call of
 * GetText or SetText searches again.
 */
#include "shell/ui/Button.h"

#include "engine/scene/SceneObject.h"

namespace Vestan::UI {

Engine::Text* Button::GetTextField() {
  if (!textField && GetSceneObject()) textField = GetSceneObject()->GetComponentInChildren<Engine::Text>();
  return textField.Get();
}

std::optional<std::string> Button::GetText() {
  Engine::Text* label = GetTextField();
  if (!label) return std::nullopt;
  return label->GetText();
}

void Button::SetText(const std::string& text) {
  if (Engine::Text* label = GetTextField()) label->SetText(text);
}

}  // namespace Vestan::UI
