#include "shell/ui/Check.h"

#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/PointerEventData.h"

namespace Vestan::UI {

Engine::Text* Check::GetTextField() {
  if (!textField && GetSceneObject()) textField = GetSceneObject()->GetComponentInChildren<Engine::Text>();
  return textField.Get();
}

std::optional<std::string> Check::GetText() {
  Engine::Text* label = GetTextField();
  if (!label) return std::nullopt;
  return label->GetText();
}

void Check::SetText(const std::string& text) {
  if (Engine::Text* label = GetTextField()) label->SetText(text);
}

void Check::AfterValueChanged(bool value) {
  Engine::Transform* transform = GetTransform();
  if (!transform) return;
  // A copy: activating a child runs its code, which may change the hierarchy.
  std::vector<Engine::Ref<Engine::SceneObject>> children;
  for (auto& child : transform->Children()) children.emplace_back(child.get());
  for (auto& ref : children) {
    Engine::SceneObject* child = ref.Get();
    if (!child) continue;
    const std::string& name = child->GetName();
    if (name.starts_with("on"))
      child->SetActive(value);
    else if (name.starts_with("un"))
      child->SetActive(!value);
  }
}

void Check::OnPointerClick(Engine::PointerEventData& eventData) {
  Trigger* t = trigger.Get();
  // The click that ends a drag reaches this toggle before or after the trigger clears its
  // drag mark, depending on the order of the two components: the event's own flag covers both.
  if (!t || (!t->group && !t->isDrag && !eventData.dragging)) Engine::Toggle::OnPointerClick(eventData);
}

void Check::Start() {
  if (!trigger) trigger = GetComponent<Trigger>();
  onValueChanged.Add([this](bool value) { AfterValueChanged(value); }, this);
  AfterValueChanged(IsOn());
}

void Check::OnDestroy() {
  onValueChanged.Remove(this);
  Engine::Toggle::OnDestroy();
}

}  // namespace Vestan::UI
