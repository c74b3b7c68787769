#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "engine/script/ScriptDomain.h"
#include "shell/views/View.h"

namespace App {

// The boot component of the game scene: loads the script image from the content, makes the
// script domain, registers the callback shapes and bindings, and creates the persistent object
// "Game" with the loader and the bridge. Runs once per process; a later entry of the scene only
// enables its view.
class Enter : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Enter";
  template <class V>
  static void Fields(V& v) {
    v("view", &Enter::view);
  }

  // The scene's first view, enabled once the bridge exists; may be none.
  Engine::Ref<Vestan::View> view;

  void Awake() override;
  void Start() override;

 private:
  std::shared_ptr<Engine::ScriptDomain> _appdomain;
  Engine::Routine _loadHotFixAssembly();
  void _initializeInterpreter();
  void _onHotFixLoaded();
  void EnableView();
  // A view of kind Bind left enabled in the scene started before the bridge: say what to change.
  void WarnIfViewStartedEarly();
};

}  // namespace App
