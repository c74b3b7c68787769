#pragma once

#include <lua.hpp>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Engine {

// The one thread per process that watches the time of calls into the script. A call costs the
// script nothing while it keeps within its limit: its entry only bumps a counter. When the
// watchdog finds the same entry still running past the limit, it signals the entry's thread,
// whose handler arms the count hook on the state that runs (the hook then stops the call).
// The thread runs only while some domain has a time limit.
class ScriptWatchdog {
 public:
  // What the watchdog and the signal handler know of one domain's entries. Cells are never
  // freed (a late signal may still read one) and go to the next domain when one closes.
  struct Cell {
    // Odd while an outermost entry runs; each entry and each exit adds one.
    std::atomic<uint64_t> epoch{0};
    // The entry the watchdog found past the limit.
    std::atomic<uint64_t> overrun{0};
    // The thread of the running entry and the Lua thread running in it.
    std::atomic<pthread_t> owner{};
    std::atomic<lua_State*> running{nullptr};
    // Whether a hook was armed during the running entry, which then takes it off its state.
    std::atomic<bool> armed{false};
    // Whether an overrun entry is running now.
    bool Overrun() const {
      uint64_t e = epoch.load(std::memory_order_relaxed);
      return (e & 1) && overrun.load(std::memory_order_acquire) == e;
    }

    // The watchdog's own: the list link (set before the cell is published) and, under its
    // lock, the limit and the entry it saw last.
    std::atomic<bool> taken{false};
    Cell* next = nullptr;
    double limit = 0;
    uint64_t seenEpoch = 0;
    std::chrono::steady_clock::time_point seenAt;
  };

  static Cell* Acquire();
  static void Release(Cell* cell);
  // 0 stops watching the cell's entries.
  static void SetLimit(Cell* cell, double seconds);
};

}  // namespace Engine
