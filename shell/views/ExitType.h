#pragma once

#include <cstdint>

namespace Vestan::State {

// What an ExitMachine does when its animation state is left.
enum class ExitType : int32_t {
  DoNothing = 0,
  DisableAnimator = 1,
  DestoryGameObject = 2,  // the system's own spelling
};

}  // namespace Vestan::State
