/*
 * Turns a delay or period given by the script into an engine timer on a behaviour. Both entry
 * points check their number, then share Add, which settles the owner and schedules the guarded
 * call; refused input throws ScriptError before anything is scheduled.
 */
#include "shell/script/ScriptTimer.h"

#include <cmath>
#include <functional>

#include "engine/scene/Behaviour.h"
#include "engine/script/ScriptError.h"
#include "shell/script/Chief.h"
#include "shell/script/Game.h"

namespace Vestan {

Engine::TimerHandle ScriptTimer::After(double seconds, const Engine::LuaFunction& fn, Engine::Behaviour* owner) {
  if (!std::isfinite(seconds)) throw Engine::ScriptError("Timer.After: the delay must be a finite number of seconds");
  // Period 0 marks a single call: After(2, f) passes 2 and 0, Every(2, f) passes 2 and 2.
  return Add(seconds, 0, fn, owner);
}

Engine::TimerHandle ScriptTimer::Every(double period, const Engine::LuaFunction& fn, Engine::Behaviour* owner) {
  // NaN <= 0 is false, so the finite test is what stops NaN.
  if (!std::isfinite(period) || period <= 0) {
    throw Engine::ScriptError("Timer.Every: the period must be a positive number of seconds");
  }
  return Add(period, period, fn, owner);
}

Engine::TimerHandle ScriptTimer::Add(double delay, double period, const Engine::LuaFunction& fn,
                                     Engine::Behaviour* owner) {
  if (fn.IsNone()) throw Engine::ScriptError("Timer: a function to call is needed");
  if (!owner) owner = Game::sharedGame.Get();
  if (!owner) throw Engine::ScriptError("Timer: no owner (the Game bridge is not there yet)");
  // A disabled owner's timers are cancelled; one added now would never be.
  if (!owner->IsActiveAndEnabled()) throw Engine::ScriptError("Timer: the owner is inactive or disabled");
  // Holds fn by value, because the timer fires after the caller's reference may be gone.
  std::function<void()> call = [fn] { fn.Call<void>(); };
  return owner->InvokeRepeating([call] { Chief::Invoke(call); }, static_cast<float>(delay), static_cast<float>(period));
}

}  // namespace Vestan
