/*
 * Treats the toggles under its object as a numbered list and passes the chosen number to
 * controller as text. The toggles are gathered afresh at each call, parents before children, so
 * the numbers shift when a child is hidden.
 */
#include "shell/ui/CheckGroup.h"

#include <string>

#include "engine/scene/SceneObject.h"

namespace Vestan::UI {

namespace {
void Collect(const Engine::SceneObject& object, std::vector<Engine::Toggle*>& out) {
  for (Engine::Toggle* toggle : object.GetComponents<Engine::Toggle>())
    if (!toggle->IsDestroyPending()) out.push_back(toggle);
  for (auto& child : object.GetTransform()->Children())
    if (child->IsActiveInHierarchy()) Collect(*child, out);
}
}  // namespace

std::vector<Engine::Toggle*> CheckGroup::CollectToggles() const {
  std::vector<Engine::Toggle*> out;
  if (Engine::SceneObject* object = GetSceneObject()) Collect(*object, out);
  return out;
}

int CheckGroup::GetSelectedIndex() const {
  std::vector<Engine::Toggle*> toggles = CollectToggles();
  for (size_t i = 0; i < toggles.size(); ++i)
    if (toggles[i]->IsOn()) return static_cast<int>(i);
  return -1;
}

void CheckGroup::SetSelectedIndex(int index) {
  std::vector<Engine::Toggle*> toggles = CollectToggles();
  if (index >= 0 && index < static_cast<int>(toggles.size())) {
    toggles[index]->SetIsOn(true);
    if (controller) controller->SetState(std::to_string(index));
    return;
  }
  // An index out of range asks for no selection, which is refused while one toggle must stay on.
  if (chooseOne || !GetAllowSwitchOff()) return;
  SetAllTogglesOff();
  if (controller) controller->SetState(std::nullopt);
}

void CheckGroup::Start() {
  if (controller && GetSceneObject()) controller->name = GetSceneObject()->GetName();
  // With chooseOne set and nothing on, the first toggle is picked; otherwise controller is only
  // told to refresh.
  if (!chooseOne || AnyTogglesOn()) {
    if (controller) controller->OnStateChanged();
  } else {
    SetSelectedIndex(0);
  }
}

}  // namespace Vestan::UI
