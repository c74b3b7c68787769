#pragma once

#include <lua.hpp>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/MemoryAccount.h"
#include "engine/script/ScriptWatchdog.h"

namespace Engine {

// What one script domain may take of the machine: memory (its Lua allocator counts every byte
// and refuses past the cap, so Lua raises "not enough memory"; native buffers made at the
// script's request count against the same account) and time (an entry from C++
// into Lua that runs longer than the limit is stopped with "script call exceeded N s"). The
// script is untrusted content: neither a loop nor a growing table may stop the shell. A limit
// of 0 means none.
//
// The time limit costs a call nothing while it keeps within it: no hook is armed. The
// watchdog thread finds an entry past its limit and has the entry's own thread arm a count
// hook on the running Lua thread; the hook raises the error at every instruction until the
// entry returns, so a script that catches it cannot go on.
class ScriptBudget {
 public:
  struct Limits {
    double timeSeconds = 5;
    size_t memoryBytes = size_t(1) << 30;
  };
  // The limits new domains start with; the host sets them from its options.
  static Limits& Defaults();

  ScriptBudget();
  ~ScriptBudget();
  ScriptBudget(const ScriptBudget&) = delete;
  ScriptBudget& operator=(const ScriptBudget&) = delete;

  // The allocator of a state whose user data is its budget.
  static void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize);

  void SetTimeLimit(double seconds);
  double TimeLimit() const { return timeLimit_; }
  void SetMemoryLimit(size_t bytes) { memory_->SetLimit(bytes); }
  size_t MemoryLimit() const { return memory_->Limit(); }
  size_t MemoryInUse() const { return memory_->InUse(); }
  // The account of the cap, for charges of native memory made at the script's request.
  const std::shared_ptr<MemoryAccount>& Memory() const { return memory_; }

  // Resumes a coroutine of the domain (lua_resume), and closes one (lua_resetthread), with
  // the budget knowing which Lua thread runs. The limit's error is thrown from inside the count
  // hook and leaves a coroutine it ends with its hooks off for good, so closing it would run its
  // __close handlers unwatched: a coroutine that ended in an error is closable only when the
  // error came while its entry was within the limit.
  static int Resume(lua_State* L, lua_State* co, int arguments, int* results);
  static bool Closable(lua_State* L, lua_State* co);
  static int ResetThread(lua_State* L, lua_State* co);

  // Whether the entry running on L's domain is past its limit; false for another allocator's
  // state.
  static bool Overrun(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != Allocate) return false;
    return static_cast<ScriptBudget*>(ud)->cell_->Overrun();
  }

  // The Lua thread running now inside a call into the script, or null outside any call.
  lua_State* Running() const { return depth_ > 0 ? cell_->running.load(std::memory_order_relaxed) : nullptr; }

  // Raises the time limit's error when the running entry is past its limit, for long loops in
  // C that the count hook cannot reach; on a state of another allocator, nothing.
  static void CheckTime(lua_State* L);

  // Starts stopping the Lua thread: its count hook raises the limit's error at every
  // instruction while the overrun entry runs. Safe in a signal handler.
  static void Arm(ScriptWatchdog::Cell& cell, lua_State* L) {
    cell.armed.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
  }

  // One call from C++ into Lua on L, between Enter and Leave (which gets what Enter returned);
  // calls made from inside it (a binding calling back into the script) are part of it and
  // share its time.
  lua_State* Enter(lua_State* L) {
    ScriptWatchdog::Cell& cell = *cell_;
    lua_State* previous = cell.running.load(std::memory_order_relaxed);
    cell.running.store(L, std::memory_order_relaxed);
    if (depth_++ == 0) [[likely]] {
      cell.owner.store(pthread_self(), std::memory_order_relaxed);
      // Last, and published with the owner: the watchdog and the handler act on odd epochs.
      cell.epoch.store(cell.epoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    return previous;
  }
  void Leave(lua_State* L, lua_State* previous) {
    ScriptWatchdog::Cell& cell = *cell_;
    if (--depth_ == 0) [[likely]] {
      cell.epoch.store(cell.epoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      // After the epoch: a signal from now on arms nothing.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (cell.armed.load(std::memory_order_relaxed)) {
        cell.armed.store(false, std::memory_order_relaxed);
        lua_sethook(L, nullptr, 0, 0);
      }
    } else {
      SwitchTo(previous);
    }
  }

  // While C++ rather than script code runs (outside any call into the script, or in a native
  // function the script called), a Lua block past the cap would raise Lua's memory error by a
  // jump over C++ frames (their destructors skipped: leaked buffers, charges never given back),
  // or, outside any protected call, abort the process. So C++'s blocks may overdraw the cap, up
  // to the cap again: a native function's wrapper raises the error once its frames are gone,
  // and the next script code meets the plain cap. Calls back into the script (deeper entries)
  // keep the plain cap. Begin and End bracket one native function; a budget of another
  // allocator's state is none. Meanwhile the domain's account is the active one: what the engine
  // makes and keeps for the call counts against the cap (MemoryAccount::Active).
  struct NativeCall {
    ScriptBudget* budget = nullptr;
    uint32_t outerDepth = 0;
    bool outerOverdrawn = false;
    const std::shared_ptr<MemoryAccount>* outerActive = nullptr;
  };
  static NativeCall BeginNative(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != Allocate) return {};
    auto* budget = static_cast<ScriptBudget*>(ud);
    NativeCall call{budget, budget->nativeDepth_, budget->overdrawn_, MemoryAccount::SetActive(&budget->memory_)};
    budget->nativeDepth_ = budget->depth_;
    budget->overdrawn_ = false;
    return call;
  }
  // True when the call overdrew the cap: the caller raises "not enough memory".
  static bool EndNative(const NativeCall& call) {
    if (!call.budget) return false;
    bool overdrawn = call.budget->overdrawn_;
    call.budget->nativeDepth_ = call.outerDepth;
    call.budget->overdrawn_ = call.outerOverdrawn;
    MemoryAccount::SetActive(call.outerActive);
    return overdrawn;
  }

  // Enter and Leave for the life of the object.
  class Entry {
   public:
    Entry(ScriptBudget& budget, lua_State* L) : budget_(budget), L_(L), previous_(budget.Enter(L)) {}
    ~Entry() { budget_.Leave(L_, previous_); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ScriptBudget& budget_;
    lua_State* L_;
    lua_State* previous_;
  };

 private:
  static ScriptBudget& From(lua_State* L);
  static void Hook(lua_State* L, lua_Debug* ar);
  // The limit's error, located at the function `level` frames up (0: the one running).
  void RaiseLimitError(lua_State* L, int level) const;
  // The Lua thread that runs from now on; armed at once if the entry is past its limit.
  void SwitchTo(lua_State* L);

  ScriptWatchdog::Cell* cell_;
  std::shared_ptr<MemoryAccount> memory_ = std::make_shared<MemoryAccount>();
  double timeLimit_ = 0;
  std::string limitText_;
  uint32_t depth_ = 0;
  uint32_t nativeDepth_ = 0;  // the entry depth at which C++ runs: 0, or a native function's
  bool overdrawn_ = false;
};

}  // namespace Engine
