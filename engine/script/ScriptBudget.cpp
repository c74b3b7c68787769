#include "engine/script/ScriptBudget.h"

#include <fmt/format.h>

#include <cstdlib>

#include "engine/core/ResetRegistry.h"

namespace Engine {

ScriptBudget::Limits& ScriptBudget::Defaults() {
  static Limits limits;
  static bool registered = ResetRegistry::Add("ScriptBudget", [] { Defaults() = Limits{}; });
  (void)registered;
  return limits;
}

ScriptBudget::ScriptBudget() : cell_(ScriptWatchdog::Acquire()) {}

ScriptBudget::~ScriptBudget() { ScriptWatchdog::Release(cell_); }

void* ScriptBudget::Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto& budget = *static_cast<ScriptBudget*>(ud);
  MemoryAccount& memory = *budget.memory_;
  // Without a block, osize tells the kind of object, not a size.
  size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    memory.Return(old);
    return nullptr;
  }
  if (nsize > old && !memory.TryTake(nsize - old)) {
    if (budget.nativeDepth_ != budget.depth_ || !memory.TryOverdraw(nsize - old)) return nullptr;
    budget.overdrawn_ = true;
  }
  void* block = std::realloc(ptr, nsize);
  if (!block) {
    if (nsize > old) memory.Return(nsize - old);
    return nullptr;
  }
  if (nsize < old) memory.Return(old - nsize);
  return block;
}

void ScriptBudget::SetTimeLimit(double seconds) {
  timeLimit_ = seconds > 0 ? seconds : 0;
  limitText_ = fmt::format("{}", timeLimit_);
  ScriptWatchdog::SetLimit(cell_, timeLimit_);
}

ScriptBudget& ScriptBudget::From(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<ScriptBudget*>(ud);
}

void ScriptBudget::SwitchTo(lua_State* L) {
  cell_->running.store(L, std::memory_order_relaxed);
  // A signal before this armed the thread that ran; one after it arms L.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (cell_->Overrun()) Arm(*cell_, L);
}

int ScriptBudget::Resume(lua_State* L, lua_State* co, int arguments, int* results) {
  ScriptBudget& budget = From(L);
  budget.SwitchTo(co);
  int status = lua_resume(co, L, arguments, results);
  budget.SwitchTo(L);
  return status;
}

int ScriptBudget::ResetThread(lua_State* L, lua_State* co) {
  ScriptBudget& budget = From(L);
  // Closing runs the coroutine's pending __close handlers on it.
  budget.SwitchTo(co);
  int status = lua_resetthread(co);
  budget.SwitchTo(L);
  return status;
}

void ScriptBudget::Hook(lua_State* L, lua_Debug*) {
  ScriptBudget& budget = From(L);
  if (!budget.cell_->Overrun()) {
    // Left armed by an entry that is over.
    lua_sethook(L, nullptr, 0, 0);
    // Unless the watchdog's signal came just now and armed it again.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!budget.cell_->Overrun()) return;
    Arm(*budget.cell_, L);
  }
  budget.RaiseLimitError(L);
}

void ScriptBudget::CheckTime(lua_State* L) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) != Allocate) return;
  auto& budget = *static_cast<ScriptBudget*>(ud);
  if (!budget.cell_->Overrun()) return;
  // Armed, so that a script catching the error is stopped at its next instruction.
  Arm(*budget.cell_, L);
  budget.RaiseLimitError(L);
}

void ScriptBudget::RaiseLimitError(lua_State* L) const {
  luaL_error(L, "script call exceeded %s s", limitText_.c_str());
}

}  // namespace Engine
