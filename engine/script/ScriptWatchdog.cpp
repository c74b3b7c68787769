#include "engine/script/ScriptWatchdog.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/script/ScriptBudget.h"

namespace Engine {

namespace {
using Clock = std::chrono::steady_clock;

// Read by the signal handler, so plain atomics that live for the whole process.
std::atomic<ScriptWatchdog::Cell*> cells{nullptr};
std::atomic<int> interruptSignal{0};

// Runs on the thread of an overrun entry: only atomics and lua_sethook, which Lua allows from a
// signal handler.
void OnInterrupt(int) {
  int savedErrno = errno;
  pthread_t self = pthread_self();
  for (auto* cell = cells.load(std::memory_order_acquire); cell; cell = cell->next) {
    if (!cell->Overrun() || !pthread_equal(cell->owner.load(std::memory_order_relaxed), self)) continue;
    if (lua_State* L = cell->running.load(std::memory_order_relaxed)) ScriptBudget::Arm(*cell, L);
  }
  errno = savedErrno;
}

// A real-time signal nobody else handles: the usual ones belong to the host, a Java VM or the
// debugger.
int InstallHandler() {
  for (int signal = SIGRTMIN + 4; signal <= SIGRTMAX; ++signal) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Blocking calls of the shell go on after the handler.
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, nullptr) == 0) return signal;
  }
  Log::Error("no free signal for the script time limit: calls into the script are not stopped");
  return -1;
}

struct Watchdog {
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  // Each thread started runs while this is still its own.
  uint64_t generation = 0;
  int watched = 0;

  void Run(uint64_t mine) {
    std::unique_lock lock(mutex);
    while (generation == mine) {
      auto now = Clock::now();
      double period = 0.1;
      for (auto* cell = cells.load(std::memory_order_acquire); cell; cell = cell->next) {
        if (cell->limit <= 0) continue;
        period = std::min(period, cell->limit / 10);
        uint64_t e = cell->epoch.load(std::memory_order_acquire);
        if (!(e & 1)) continue;
        if (e != cell->seenEpoch) {
          // The entry's time counts from when it is first seen: at most one period late.
          cell->seenEpoch = e;
          cell->seenAt = now;
          continue;
        }
        if (std::chrono::duration<double>(now - cell->seenAt).count() <= cell->limit) continue;
        pthread_t owner = cell->owner.load(std::memory_order_relaxed);
        cell->overrun.store(e, std::memory_order_release);
        // Again after another limit, should the entry still run (a signal while its thread was
        // somewhere the handler found nothing to arm).
        cell->seenAt = now;
        int signal = interruptSignal.load(std::memory_order_relaxed);
        if (signal > 0 && cell->epoch.load(std::memory_order_acquire) == e) pthread_kill(owner, signal);
      }
      wake.wait_for(lock, std::chrono::duration<double>(std::max(period, 0.001)));
    }
  }

  // Called under the lock; returns the thread to join once the lock is released.
  std::thread Count(int change) {
    int before = watched;
    watched += change;
    if (before == 0 && watched > 0) {
      if (interruptSignal.load(std::memory_order_relaxed) == 0) interruptSignal.store(InstallHandler());
      thread = std::thread(&Watchdog::Run, this, ++generation);
    } else if (before > 0 && watched == 0) {
      ++generation;
      wake.notify_all();
      return std::move(thread);
    }
    return {};
  }
};

// Never destroyed: domains held by static objects may close after it would.
Watchdog& TheWatchdog() {
  static Watchdog* watchdog = new Watchdog;
  return *watchdog;
}

void Join(std::thread thread) {
  if (thread.joinable()) thread.join();
}
}  // namespace

ScriptWatchdog::Cell* ScriptWatchdog::Acquire() {
  for (auto* cell = cells.load(std::memory_order_acquire); cell; cell = cell->next) {
    bool free = false;
    if (cell->taken.compare_exchange_strong(free, true)) return cell;
  }
  auto* cell = new Cell;
  cell->taken = true;
  cell->next = cells.load(std::memory_order_relaxed);
  while (!cells.compare_exchange_weak(cell->next, cell, std::memory_order_release)) {}
  return cell;
}

void ScriptWatchdog::Release(Cell* cell) {
  SetLimit(cell, 0);
  // Epochs go on counting, so a late signal or overrun mark never matches the next owner's entry.
  uint64_t e = cell->epoch.load(std::memory_order_relaxed);
  if (e & 1) cell->epoch.store(e + 1, std::memory_order_release);
  cell->running.store(nullptr);
  cell->armed.store(false);
  cell->taken.store(false, std::memory_order_release);
}

void ScriptWatchdog::SetLimit(Cell* cell, double seconds) {
  Watchdog& watchdog = TheWatchdog();
  std::thread stopped;
  {
    std::lock_guard lock(watchdog.mutex);
    double limit = seconds > 0 ? seconds : 0;
    int change = (limit > 0) - (cell->limit > 0);
    cell->limit = limit;
    if (change) stopped = watchdog.Count(change);
    // A shorter limit may need a shorter period.
    watchdog.wake.notify_all();
  }
  Join(std::move(stopped));
}

}  // namespace Engine
