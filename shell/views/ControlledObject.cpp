/*
 * Switches a scene object on or off by looking up the new state in its list of state names.
 */
#include "shell/views/ControlledObject.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace Vestan::Support {

bool ControlledObject::IsShownIn(const std::optional<std::string>& state) const {
  if (!viewStates) return !state || state->empty();
  if (!state) return false;
  if (viewStates->size() == 1) return (*viewStates)[0] == *state;
  // An empty list matches no state, so the object is then hidden in every one.
  return std::find(viewStates->begin(), viewStates->end(), *state) != viewStates->end();
}

void ControlledObject::OnStateChanged(const std::optional<std::string>& state) {
  if (Engine::SceneObject* object = GetSceneObject()) object->SetActive(IsShownIn(state));
}

}  // namespace Vestan::Support
