/*
 * Holds the one frame clock state; a reset restores zero times and scale 1.
 */
#include "engine/core/Time.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

Time::State& Time::state() {
  static State s;
  static bool registered = ResetRegistry::Add("Time", [] { s = State{}; });
  (void)registered;
  return s;
}

}  // namespace Engine
