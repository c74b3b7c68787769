#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenCallbacks.h"

namespace Engine {

class TweenState;

// A handle to a tween made by Tween::To. Copies name the same tween; an empty handle (or one
// whose tween is over) answers false to every query and ignores every call.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}

  // Names a tween, running or over.
  explicit operator bool() const { return state_ != nullptr; }

  TweenHandle& SetEase(Ease ease);
  // Runs once, after the last step has set the end value. Replaces an earlier callback.
  TweenHandle& OnComplete(TweenCallback callback);
  // The tween ends, without completing, once the target is destroyed.
  TweenHandle& SetTarget(Object* target);

  // Ends the tween. With complete, it first jumps to the end value and runs the completion
  // callback; without, the value stays where it is and the callback never runs.
  void Kill(bool complete = false);
  void Pause();
  void Play();

  // Not yet completed or killed (and the target, if any, still there).
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;

  friend bool operator==(const TweenHandle& a, const TweenHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<TweenState> state_;
};

}  // namespace Engine
