/*
 * Runs coroutines in step with the frame. Start gives a coroutine a state record and runs it at
 * once up to its first suspension; from then on the two phase functions resume it when the wait
 * stored in that record is met. Finished records stay in the list while a phase walks it and are
 * taken out by Compact afterwards, so indexes hold even when a routine starts or stops others.
 */
#include "engine/scene/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

// Marks the states finished, because a state that is still shared elsewhere outlives the list.
RoutineScheduler::~RoutineScheduler() {
  for (auto& s : routines_) s->finished = true;
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  auto s = std::make_shared<RoutineState>();
  s->owner = owner;
  s->ownerRef = owner;
  s->root = std::move(routine);
  if (!s->root.handle()) {
    s->finished = true;
    return RoutineHandle(s);
  }
  // The back pointer and the leaf must be set before Resume below, which enters the coroutine
  // through the leaf.
  s->root.handle().promise().state = s.get();
  s->leaf = s->root.handle();
  routines_.push_back(s);
  std::vector<std::weak_ptr<RoutineState>>& own = byOwner_[owner];
  // Finished routines go once the list has doubled: its size stays within twice the owner's
  // live routines.
  if (own.size() >= 8 && (own.size() & (own.size() - 1)) == 0)
    std::erase_if(own, [](const std::weak_ptr<RoutineState>& w) {
      auto r = w.lock();
      return !r || r->finished;
    });
  // Listed under its owner before it first runs, so a StopAll from inside the body finds it.
  own.push_back(s);
  Resume(*s);
  return RoutineHandle(s);
}

void RoutineScheduler::Stop(RoutineState& s) {
  s.finished = true;
  // A routine that stops itself keeps its frame until it suspends; Resume frees it then.
  if (!s.running) s.root = Routine();
}

void RoutineScheduler::Resume(RoutineState& s) {
  // A routine that suspends without setting a new wait stays at None, which neither phase resumes.
  s.wait = RoutineWait::None;
  s.operation = nullptr;
  s.running = true;
  s.leaf.resume();
  s.running = false;
  auto root = s.root.handle();
  if (!s.finished && root.done()) {
    s.finished = true;
    if (auto error = root.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::ErrorFormat("Routine on '{0}' failed: {1}",
                         s.ownerRef ? s.ownerRef->GetSceneObject()->GetName() : std::string("?"), e.what());
      } catch (...) {
        Log::Error("Routine failed with an unknown error");
      }
    }
  }
  if (s.finished) {
    s.root = Routine();
    dirty_ = true;
  }
}

void RoutineScheduler::ResumeFramePhase() {
  int64_t frame = Time::frameCount();
  double now = Time::time() + 1e-6;  // frame times are sums of deltas
  // Routines started during the loop land behind this count; Start has already run them to their
  // first suspension.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    // Hold it: the routine may stop or start others while it runs.
    RoutineState* s = routines_[i].get();
    // A routine that suspended in frame 10 is passed over for the rest of frame 10 and looked at
    // again from frame 11.
    if (s->finished || s->frame >= frame) continue;
    bool ready = false;
    switch (s->wait) {
      case RoutineWait::NextFrame:
        ready = true;
        break;
      case RoutineWait::Seconds:
        ready = now >= s->until;
        break;
      case RoutineWait::Operation:
        ready = !s->operation || s->operation->IsDone();
        break;
      default:
        break;
    }
    if (ready) {
      auto keep = routines_[i];
      Resume(*keep);
    }
  }
  Compact();
}

void RoutineScheduler::ResumeEndOfFramePhase() {
  size_t count = routines_.size();
  // Each index is visited once, so a routine that waits for the end of frame again resumes on the
  // next call.
  for (size_t i = 0; i < count; ++i) {
    RoutineState* s = routines_[i].get();
    if (s->finished || s->wait != RoutineWait::EndOfFrame) continue;
    auto keep = routines_[i];
    Resume(*keep);
  }
  Compact();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  // Taken out first: a routine stopped here may start others for the same owner.
  std::vector<std::weak_ptr<RoutineState>> own = std::move(it->second);
  byOwner_.erase(it);
  for (const auto& w : own)
    if (auto s = w.lock(); s && !s->finished) {
      Stop(*s);
      dirty_ = true;
    }
}

void RoutineScheduler::Compact() {
  if (!dirty_) return;
  dirty_ = false;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::shared_ptr<RoutineState>& s) { return s->finished && !s->running; }),
                  routines_.end());
}

}  // namespace Engine
