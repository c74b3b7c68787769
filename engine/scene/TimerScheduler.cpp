#include "engine/scene/TimerScheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace Engine {

bool TimerHandle::IsActive() const {
  auto s = state_.lock();
  return s && !s->cancelled;
}

void TimerHandle::Cancel() {
  if (auto s = state_.lock()) s->cancelled = true;
}

TimerHandle TimerScheduler::Add(const Behaviour* owner, std::function<void()> callback, double firstDelay,
                                double period) {
  MemoryCharge charge;
  charge.Change(0, TimerState::kBytes, "a timer");
  auto s = std::make_shared<TimerState>();
  s->charge = std::move(charge);
  s->owner = owner;
  s->callback = std::move(callback);
  s->next = Time::time() + std::max(0.0, firstDelay);
  s->period = std::max(0.0, period);
  timers_.push_back(s);
  std::vector<std::weak_ptr<TimerState>>& own = byOwner_[owner];
  // Timers that fired or were cancelled go once the list has doubled: its size stays within
  // twice the owner's live timers.
  if (own.size() >= 8 && (own.size() & (own.size() - 1)) == 0)
    std::erase_if(own, [](const std::weak_ptr<TimerState>& w) {
      auto t = w.lock();
      return !t || t->cancelled;
    });
  own.push_back(s);
  return TimerHandle(s);
}

void TimerScheduler::FirePhase() {
  // Frame times are sums of deltas; a hair of slack keeps "due at 0.1 s" due at frame 6 of 60/s.
  double now = Time::time() + 1e-6;
  size_t count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    auto s = timers_[i];
    if (s->cancelled || now < s->next) continue;
    if (s->period > 0) {
      // Late frames do not pile up calls: the next one is a period after the due time,
      // skipping periods that passed entirely.
      s->next += s->period;
      if (s->next <= now) s->next += s->period * std::floor((now - s->next) / s->period + 1);
    } else {
      s->cancelled = true;
    }
    s->callback();
  }
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<TimerState>& s) { return s->cancelled; }),
      timers_.end());
}

void TimerScheduler::CancelAll(const Behaviour* owner) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  for (const auto& w : it->second)
    if (auto s = w.lock()) s->cancelled = true;
  byOwner_.erase(it);
}

}  // namespace Engine
