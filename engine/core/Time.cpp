/*
 * Hands out the writable clock, registering its reset on the first call.
 */
#include "engine/core/Time.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

Time::State& Time::state() {
  static bool registered = ResetRegistry::Add("Time", [] { state_ = State{}; });
  (void)registered;
  return state_;
}

}  // namespace Engine
