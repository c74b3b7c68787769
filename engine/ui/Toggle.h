#pragma once

#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"

namespace Engine {

// An on/off control: a left click flips it. In a toggle group, switching one on switches the
// others off, and the last one on stays on unless the group allows all off. onValueChanged
// is raised with the new state when the state changes.
class Toggle : public Selectable, public PointerClickHandler {
 public:
  static constexpr std::string_view TypeName = "Toggle";
  template <class V>
  static void Fields(V& v) {
    Selectable::Fields(v);
    v("isOn", &Toggle::isOn_);
    v("group", &Toggle::group_);
  }

  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* GetGroup() const { return group_.Get(); }
  // Leaves the old group and joins the new one (when live); a toggle that is on switches the
  // group's others off.
  void SetGroup(ToggleGroup* group);

  // The toggle's own click handling: flips it when live and interactable.
  void OnPointerClick(PointerEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  void Set(bool on, bool notify);
  void Flip();

 private:
  void JoinGroup(ToggleGroup* group, bool remember);

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace Engine
