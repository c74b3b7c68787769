#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenCallbacks.h"

namespace Engine {

// One running tween, shared by its handles and the runner that advances it.
class TweenState {
 public:
  // apply takes the eased progress (0 to 1) and hands the value in between to the setter.
  TweenState(std::function<void(float)> apply, float duration);

  // One frame of scaled time. A tween whose target is gone ends without a last step.
  void Advance(double deltaTime);
  // Ends the tween; with complete it first jumps to the end value and runs the completion.
  void Kill(bool complete);

  bool IsActive() const { return active_ && !TargetLost(); }
  bool IsPlaying() const { return IsActive() && !paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  void SetEase(Ease ease) { ease_ = ease; }
  void SetOnComplete(TweenCallback callback) { onComplete_ = std::move(callback); }
  void SetTarget(Object* target);

 private:
  bool TargetLost() const { return hasTarget_ && !target_; }
  // False when the setter threw (the tween is then over).
  bool Apply(float progress);
  void Complete();

  std::function<void(float)> apply_;
  float duration_;
  double elapsed_ = 0;
  Ease ease_ = Ease::OutQuad;
  TweenCallback onComplete_;
  Ref<Object> target_;
  bool hasTarget_ = false;
  bool active_ = true;
  bool paused_ = false;
};

}  // namespace Engine
