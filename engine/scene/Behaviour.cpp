/*
 * Hands a behaviour's enabling, routines and timers to the current world, with the behaviour as
 * owner so that they can be stopped together.
 */
#include "engine/scene/Behaviour.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Engine {

void Behaviour::SetEnabled(bool enabled) {
  // Setting the same value again must not reach the world, which is told after the flag has
  // changed.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  World::Current().OnEnabledChanged(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!IsActiveAndEnabled()) {
    Log::WarningFormat("Routine not started: '{0}' is inactive or disabled",
                       GetSceneObject() ? GetSceneObject()->GetName() : GetName());
    return {};
  }
  return World::Current().Routines().Start(this, std::move(routine));
}

void Behaviour::StopAllRoutines() { World::Current().Routines().StopAll(this); }

TimerHandle Behaviour::InvokeRepeating(std::function<void()> callback, float firstDelay, float period) {
  return World::Current().Timers().Add(this, std::move(callback), firstDelay, period);
}

TimerHandle Behaviour::Invoke(std::function<void()> callback, float delay) {
  // A period of 0 asks for a single call, where InvokeRepeating passes its caller's period.
  return World::Current().Timers().Add(this, std::move(callback), delay, 0);
}

void Behaviour::CancelInvoke() { World::Current().Timers().CancelAll(this); }

}  // namespace Engine
