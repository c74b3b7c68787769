/*
 * Forwards calls to the shared state behind a null check, so chained setters also work on an empty
 * handle.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/tween/TweenState.h"

namespace Engine {

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (state_) state_->SetEase(ease);
  return *this;
}

TweenHandle& TweenHandle::OnComplete(TweenCallback callback) {
  if (state_) state_->SetOnComplete(std::move(callback));
  return *this;
}

TweenHandle& TweenHandle::SetTarget(Object* target) {
  if (state_) state_->SetTarget(target);
  return *this;
}

void TweenHandle::Kill(bool complete) {
  if (state_) state_->Kill(complete);
}

// A paused state returns from Advance before adding time, so Play resumes at the same progress.
void TweenHandle::Pause() {
  if (state_) state_->SetPaused(true);
}

void TweenHandle::Play() {
  if (state_) state_->SetPaused(false);
}

bool TweenHandle::IsActive() const { return state_ && state_->IsActive(); }

bool TweenHandle::IsPlaying() const { return state_ && state_->IsPlaying(); }

}  // namespace Engine
