/*
 * Changes a toggle's state and keeps its group membership in step with its being enabled. Clicks
 * and setters all end in Set, where the group can overrule the change before the event is raised.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/PointerEventData.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine {

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  isOn_ = on;
  ToggleGroup* group = group_.Get();
  if (group && group->IsActiveAndEnabled() && IsActiveAndEnabled()) {
    // Switching off the last one puts isOn_ back to true. The others are switched off while this
    // one already counts as on, so their own Set leaves them off.
    if (isOn_ || (!group->AnyTogglesOn() && !group->GetAllowSwitchOff())) {
      isOn_ = true;
      group->NotifyToggleOn(this, notify);
    }
  }
  // The group may have refused to let the last toggle go off: then nothing changed.
  if (notify && isOn_ == on) onValueChanged.Invoke(isOn_);
}

void Toggle::Flip() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  Flip();
}

void Toggle::SetGroup(ToggleGroup* group) { JoinGroup(group, true); }

void Toggle::JoinGroup(ToggleGroup* group, bool remember) {
  if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
  if (remember) group_ = group;
  if (group && IsActiveAndEnabled()) {
    group->RegisterToggle(this);
    if (isOn_) group->NotifyToggleOn(this);
  }
}

void Toggle::OnEnable() { JoinGroup(group_.Get(), false); }

void Toggle::OnDisable() {
  // Leaves the group's list but keeps group_, so that OnEnable can join it again.
  JoinGroup(nullptr, false);
  Selectable::OnDisable();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* group = group_.Get()) group->UnregisterToggle(this);
}

}  // namespace Engine
