#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "shell/views/Controller.h"

namespace Vestan::UI {

// The toolkit's toggle group that selects by index and mirrors the selected index into a
// controller as its state (tab pages shown by the selected tab). The group does not watch its
// toggles: the controller follows only SelectedIndex.
class CheckGroup : public Engine::ToggleGroup {
 public:
  static constexpr std::string_view TypeName = "CheckGroup";
  template <class V>
  static void Fields(V& v) {
    Engine::ToggleGroup::Fields(v);
    v("chooseOne", &CheckGroup::chooseOne);
    v("controller", &CheckGroup::controller);
  }

  // One toggle is always selected: toggle 0 when none is on at start; out-of-range indices
  // are ignored.
  bool chooseOne = true;
  // Never given an animated object: it only shows and hides its controlled objects.
  std::shared_ptr<Support::Controller> controller = std::make_shared<Support::Controller>();

  // The toggles on the group's object and its active descendants, depth first.
  std::vector<Engine::Toggle*> CollectToggles() const;
  // The position of the first toggle that is on; -1 when none is.
  int GetSelectedIndex() const;
  void SetSelectedIndex(int index);

  void Start() override;
};

}  // namespace Vestan::UI
