#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/MemoryCharge.h"

namespace Engine {

class Behaviour;

struct TimerState {
  const Behaviour* owner = nullptr;
  std::function<void()> callback;
  double next = 0;
  double period = 0;  // 0: fires once
  bool cancelled = false;
  // Set while a script's native call runs: the timer counts against its memory cap.
  MemoryCharge charge;
  // The state, its callback and its place in the list, about.
  static constexpr size_t kBytes = 256;
};

class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::weak_ptr<TimerState> s) : state_(std::move(s)) {}
  bool IsActive() const;
  void Cancel();

 private:
  std::weak_ptr<TimerState> state_;
};

// Repeating and one-shot timers on the scaled frame clock, owned by behaviours.
class TimerScheduler {
 public:
  TimerHandle Add(const Behaviour* owner, std::function<void()> callback, double firstDelay, double period);
  // Fires every timer that is due; a repeating timer fires at most once per frame.
  void FirePhase();
  void CancelAll(const Behaviour* owner);
  size_t Count() const { return timers_.size(); }

 private:
  std::vector<std::shared_ptr<TimerState>> timers_;
  // Each owner's timers, so that cancelling one behaviour's timers (as each one disabled or
  // destroyed does) costs its own timers, not a walk over all of them.
  std::unordered_map<const Behaviour*, std::vector<std::weak_ptr<TimerState>>> byOwner_;
};

}  // namespace Engine
