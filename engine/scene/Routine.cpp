/*
 * Moves control between nested routines and records what they wait for. A chain of awaited
 * routines shares one RoutineState, whose leaf is the innermost suspended coroutine, the point to
 * resume from.
 */
#include "engine/scene/Routine.h"

#include "engine/core/Time.h"
#include "engine/scene/RoutineScheduler.h"

namespace Engine {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    // The old coroutine frame is owned here and would leak if not destroyed first.
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  handle_.promise().state = parent.promise().state;
  handle_.promise().parent = parent;
  // Returning the child's handle starts it at once; its final suspend then resumes the parent.
  return handle_;
}

void Routine::await_resume() {
  // An error in the child surfaces in the parent at its co_await.
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

namespace {
void Suspend(Routine::Handle h, RoutineWait wait) {
  RoutineState* s = h.promise().state;
  s->leaf = h;
  s->wait = wait;
  s->frame = Time::frameCount();
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, RoutineWait::NextFrame); }

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, RoutineWait::Seconds);
  // At time 10, a wait of 1.5 gives 11.5.
  h.promise().state->until = Time::time() + seconds;
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, RoutineWait::EndOfFrame); }

void OperationAwaiter::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, RoutineWait::Operation);
  h.promise().state->operation = operation;
}

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->finished;
}

void RoutineHandle::Stop() {
  if (auto s = state_.lock()) RoutineScheduler::Stop(*s);
}

}  // namespace Engine
