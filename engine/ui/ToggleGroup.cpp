/*
 * Holds the registered toggles and keeps one on by calling back into them. A toggle that goes on
 * calls NotifyToggleOn, which switches the others off through their setters, and those may ask
 * AnyTogglesOn in turn. Dead references are skipped when reading and erased when a toggle
 * registers or unregisters.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/core/Error.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Toggle.h"

namespace Engine {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (!toggle) return;
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  // A toggle is listed once; registering it again keeps its place.
  if (std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end()) toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  if (!toggle || std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end()) {
    std::string name = toggle && toggle->GetSceneObject() ? toggle->GetSceneObject()->GetName() : "none";
    throw Error("Toggle '" + name + "' is not part of ToggleGroup '" +
                (GetSceneObject() ? GetSceneObject()->GetName() : std::string("?")) + "'");
  }
  // Loops over a copy, since a value-changed handler may register or unregister toggles meanwhile.
  for (Toggle* other : GetToggles()) {
    if (other == toggle) continue;
    if (notify)
      other->SetIsOn(false);
    else
      other->SetIsOnWithoutNotify(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool allow = allowSwitchOff_;
  // Otherwise the last toggle to go off would find none on and switch itself back on.
  allowSwitchOff_ = true;
  for (Toggle* t : GetToggles()) {
    if (notify)
      t->SetIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff_ = allow;
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& t : toggles_)
    if (t && t->IsOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& t : toggles_)
    if (t && t->IsOn()) out.push_back(t.Get());
  return out;
}

std::vector<Toggle*> ToggleGroup::GetToggles() const {
  std::vector<Toggle*> out;
  for (auto& t : toggles_)
    if (t) out.push_back(t.Get());
  return out;
}

}  // namespace Engine
