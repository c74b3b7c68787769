#pragma once

#include <string_view>

#include "engine/animation/StateMachineBehaviour.h"
#include "shell/views/ExitType.h"

namespace Vestan::State {

// The behaviour on a view's closing animation state: when the animator leaves that state it
// destroys the animator's object (the view goes), disables the animator, or does nothing.
// Controllers list it as "ExitMachine:<runType>", the type by number or by name
// ("ExitMachine:2", "ExitMachine:DestoryGameObject").
class ExitMachine : public Engine::StateMachineBehaviour {
 public:
  static constexpr std::string_view TypeName = "ExitMachine";
  template <class V>
  static void Fields(V& v) {
    v("runType", &ExitMachine::runType);
  }

  ExitType runType = ExitType::DoNothing;

  // Throws Engine::Error for a type that is neither a known number nor a known name.
  void Configure(std::string_view argument) override;
  void OnStateExit(Engine::Animator& animator, const Engine::AnimatorStateInfo& state, int layerIndex) override;
};

}  // namespace Vestan::State
