#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// Shown exactly in the states of its controller that it lists (a tab page, say).
class ControlledObject : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "ControlledObject";
  template <class V>
  static void Fields(V& v) {
    v("viewStates", &ControlledObject::viewStates);
  }

  // None shows the object only for a none or empty state.
  std::optional<std::vector<std::string>> viewStates = std::vector<std::string>{"default"};

  // Activates the object when state is one of viewStates, deactivates it otherwise.
  void OnStateChanged(const std::optional<std::string>& state);
  bool IsShownIn(const std::optional<std::string>& state) const;
};

}  // namespace Vestan::Support
