#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/TimerScheduler.h"

namespace Engine {

// A component that can be enabled and disabled, and runs frame routines and timers. Disabling
// it (or deactivating its object) stops both.
class Behaviour : public Component {
 public:
  static constexpr std::string_view TypeName = "Behaviour";

  bool IsEnabledSelf() const override { return enabled_; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Runs the routine at once up to its first wait. A behaviour that is not active and enabled
  // cannot start one: the routine is dropped with a warning and the handle reads as stopped.
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

  // First call after firstDelay seconds of scaled time, then every period seconds.
  TimerHandle InvokeRepeating(std::function<void()> callback, float firstDelay, float period);
  TimerHandle Invoke(std::function<void()> callback, float delay);
  void CancelInvoke();

 private:
  friend class World;
  bool enabled_ = true;
};

}  // namespace Engine
