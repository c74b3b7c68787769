#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

class Toggle;

// Keeps at most one of its toggles on. Toggles register themselves while they are live.
class ToggleGroup : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "ToggleGroup";
  template <class V>
  static void Fields(V& v) {
    v("allowSwitchOff", &ToggleGroup::allowSwitchOff_);
  }

  // Whether every toggle may be off at once.
  bool GetAllowSwitchOff() const { return allowSwitchOff_; }
  void SetAllowSwitchOff(bool allow) { allowSwitchOff_ = allow; }

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // Switches every other registered toggle off. Throws Engine::Error when the toggle is not
  // registered with this group.
  void NotifyToggleOn(Toggle* toggle, bool notify = true);
  // Switches every registered toggle off, whatever allowSwitchOff says.
  void SetAllTogglesOff(bool notify = true);
  bool AnyTogglesOn() const;
  // The registered toggles that are on.
  std::vector<Toggle*> ActiveToggles() const;
  // The registered toggles, in the order they registered.
  std::vector<Toggle*> GetToggles() const;

 private:
  bool allowSwitchOff_ = false;
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace Engine
