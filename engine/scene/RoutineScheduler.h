#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Routine.h"

namespace Engine {

class Behaviour;

enum class RoutineWait : uint8_t { None, NextFrame, Seconds, EndOfFrame, Operation };

struct RoutineState {
  Behaviour* owner = nullptr;
  Ref<Behaviour> ownerRef;
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost suspended coroutine of the chain
  RoutineWait wait = RoutineWait::None;
  double until = 0;
  int64_t frame = 0;  // frame in which it suspended
  const AsyncOperation* operation = nullptr;
  bool running = false;
  bool finished = false;
};

// Owns the frame routines of one world and resumes them in their phases.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineHandle Start(Behaviour* owner, Routine routine);
  // Resumes routines waiting a frame, a time or an operation.
  void ResumeFramePhase();
  void ResumeEndOfFramePhase();
  void StopAll(const Behaviour* owner);
  size_t Count() const { return routines_.size(); }
  static void Stop(RoutineState& s);

 private:
  void Resume(RoutineState& s);
  void Compact();
  std::vector<std::shared_ptr<RoutineState>> routines_;
  // Each owner's routines, in the order they started, so that stopping one behaviour's routines
  // costs its own routines, not a walk over all of them.
  std::unordered_map<const Behaviour*, std::vector<std::weak_ptr<RoutineState>>> byOwner_;
  bool dirty_ = false;
};

}  // namespace Engine
