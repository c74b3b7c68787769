#pragma once

#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Engine {

// What one script domain may take of the machine: memory (its Lua allocator counts every byte
// and refuses past the cap, so Lua raises "not enough memory") and time (each entry from C++
// into Lua runs under a count hook that raises "script call exceeded N s" once the entry has
// run longer than the limit). The script is untrusted content: neither a loop nor a growing
// table may stop the shell. A limit of 0 means none.
class ScriptBudget {
 public:
  struct Limits {
    double timeSeconds = 5;
    size_t memoryBytes = size_t(1) << 30;
  };
  // The limits new domains start with; the host sets them from its options.
  static Limits& Defaults();

  // The allocator of a state whose user data is its budget.
  static void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize);

  // Starts the state's count hook for the time limit, or stops it for 0. Coroutines made later
  // take the hook over.
  void SetTimeLimit(lua_State* L, double seconds);
  double TimeLimit() const { return timeLimit_; }
  void SetMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }
  size_t MemoryLimit() const { return memoryLimit_; }
  size_t MemoryInUse() const { return inUse_; }

  // Marks one call from C++ into Lua while alive; calls made from inside it (a binding calling
  // back into the script) are part of it and share its time. The time between two entries
  // (finalizers run by a collection the shell started) counts as one of its own.
  class Entry {
   public:
    explicit Entry(ScriptBudget& budget) : budget_(budget) {
      if (budget_.depth_++ == 0) ++budget_.entries_;
    }
    ~Entry() {
      if (--budget_.depth_ == 0) ++budget_.entries_;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ScriptBudget& budget_;
  };

 private:
  // Instructions between two looks at the clock: the hook costs little, and an entry overruns
  // its limit by a few microseconds at most.
  static constexpr int kHookCount = 10000;
  static void Hook(lua_State* L, lua_Debug* ar);

  size_t memoryLimit_ = 0;
  size_t inUse_ = 0;
  double timeLimit_ = 0;
  std::string limitText_;
  uint32_t depth_ = 0;
  uint64_t entries_ = 0;
  // The entry the hook last saw and when it first saw it. The clock is read only in the hook,
  // so an entry's time counts from its first hook, kHookCount instructions in.
  uint64_t timedEntry_ = 0;
  std::chrono::steady_clock::time_point entryStart_;
};

}  // namespace Engine
