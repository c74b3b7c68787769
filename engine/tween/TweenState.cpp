#include "engine/tween/TweenState.h"

#include <exception>

#include "engine/core/Log.h"

namespace Engine {

namespace {
// Frame steps summed in floating point land a hair short of the duration.
constexpr double kEndTolerance = 1e-6;
}  // namespace

TweenState::TweenState(std::function<void(float)> apply, float duration)
    : apply_(std::move(apply)), duration_(duration > 0 ? duration : 0.0f) {}

void TweenState::SetTarget(Object* target) {
  target_ = target;
  hasTarget_ = target != nullptr;
}

void TweenState::Advance(double deltaTime) {
  if (!active_ || paused_) return;
  if (TargetLost()) {
    active_ = false;
    return;
  }
  elapsed_ += deltaTime;
  if (elapsed_ + kEndTolerance >= duration_) {
    Complete();
    return;
  }
  float t = static_cast<float>(elapsed_ / duration_);
  if (!Apply(EaseValue(ease_, t))) active_ = false;
}

void TweenState::Kill(bool complete) {
  if (!IsActive()) return;
  if (complete) {
    Complete();
  } else {
    active_ = false;
  }
}

bool TweenState::Apply(float progress) {
  try {
    apply_(progress);
    return true;
  } catch (const std::exception& e) {
    Log::ErrorFormat("Tween setter failed, the tween is killed: {0}", e.what());
    return false;
  }
}

void TweenState::Complete() {
  // Over before the last step, so a setter or callback that kills or asks about this tween
  // sees it ended (and cannot complete it twice).
  active_ = false;
  bool applied = Apply(1.0f);
  if (!applied || !onComplete_) return;
  auto callback = std::move(onComplete_);
  try {
    callback();
  } catch (const std::exception& e) {
    Log::ErrorFormat("Tween completion callback failed: {0}", e.what());
  }
}

}  // namespace Engine
