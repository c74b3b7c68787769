/*
 * Turns a text argument into an exit type and carries that type out on the animator when the state
 * is left.
 */
#include "shell/views/ExitMachine.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Error.h"
#include "engine/scene/World.h"

namespace Vestan::State {

void ExitMachine::Configure(std::string_view argument) {
  // Names and numbers lead to the same values, so "DisableAnimator" and "1" are equal. The match
  // is exact: "01" or a different letter case throws.
  static constexpr std::pair<std::string_view, ExitType> kTypes[] = {
      {"DoNothing", ExitType::DoNothing},
      {"DisableAnimator", ExitType::DisableAnimator},
      {"DestoryGameObject", ExitType::DestoryGameObject},
      {"0", ExitType::DoNothing},
      {"1", ExitType::DisableAnimator},
      {"2", ExitType::DestoryGameObject},
  };
  if (argument.empty()) {
    runType = ExitType::DoNothing;
    return;
  }
  for (auto [name, value] : kTypes)
    if (argument == name) {
      runType = value;
      return;
    }
  // Thrown before runType is touched, so the earlier type stays in force.
  throw Engine::Error("ExitMachine: unknown exit type '" + std::string(argument) +
                      "' (expected DoNothing, DisableAnimator, DestoryGameObject or 0, 1, 2)");
}

void ExitMachine::OnStateExit(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
  switch (runType) {
    case ExitType::DestoryGameObject:
      // An animator without an object is passed over.
      if (Engine::SceneObject* object = animator.GetSceneObject()) Engine::Destroy(object);
      break;
    case ExitType::DisableAnimator:
      animator.SetEnabled(false);
      break;
    case ExitType::DoNothing:
      break;
  }
}

}  // namespace Vestan::State
