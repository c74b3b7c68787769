#pragma once

#include "engine/scene/TimerScheduler.h"
#include "engine/script/LuaFunction.h"

namespace Engine {
class Behaviour;
}

namespace Vestan {

// Delayed and repeating calls for the script, on the scaled frame clock (fired in the frame's
// timer phase). Each belongs to a behaviour and is cancelled when it is disabled or destroyed:
// by default the Game bridge, so no call outlives the script domain. Calls are guarded like
// every other script callback: an error is logged and the timer carries on.
class ScriptTimer {
 public:
  // Calls fn once, seconds from now (0: at the next timer phase).
  static Engine::TimerHandle After(double seconds, const Engine::LuaFunction& fn, Engine::Behaviour* owner);
  // Calls fn every period seconds, the first time one period from now; period must be positive.
  static Engine::TimerHandle Every(double period, const Engine::LuaFunction& fn, Engine::Behaviour* owner);

 private:
  static Engine::TimerHandle Add(double delay, double period, const Engine::LuaFunction& fn, Engine::Behaviour* owner);
};

}  // namespace Vestan
