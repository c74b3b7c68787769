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

namespace {
// The registry's table of coroutines that ended in an error while watched, weak in its keys so
// that they are still collected.
char watchedErrorsKey;

// watched(co): records co. Run protected: without memory for it, co is merely never closed.
int RecordWatchedError(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &watchedErrorsKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &watchedErrorsKey);
  }
  lua_pushvalue(L, 1);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  return 0;
}

bool EndedInWatchedError(lua_State* L, lua_State* co) {
  if (!lua_checkstack(L, 2) || !lua_checkstack(co, 1)) return false;
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &watchedErrorsKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushthread(co);
  lua_xmove(co, L, 1);
  bool found = lua_rawget(L, -2) != LUA_TNIL;
  lua_pop(L, 2);
  return found;
}
}  // namespace

int ScriptBudget::Resume(lua_State* L, lua_State* co, int arguments, int* results) {
  ScriptBudget& budget = From(L);
  int before = lua_status(co);
  budget.SwitchTo(co);
  int status = lua_resume(co, L, arguments, results);
  budget.SwitchTo(L);
  bool ended = (before == LUA_OK || before == LUA_YIELD) && status != LUA_OK && status != LUA_YIELD;
  if (ended && !budget.cell_->Overrun() && lua_checkstack(L, 2) && lua_checkstack(co, 1)) {
    lua_pushcfunction(L, RecordWatchedError);
    lua_pushthread(co);
    lua_xmove(co, L, 1);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
  }
  return status;
}

bool ScriptBudget::Closable(lua_State* L, lua_State* co) {
  int status = lua_status(co);
  return status == LUA_OK || status == LUA_YIELD || (!From(L).cell_->Overrun() && EndedInWatchedError(L, co));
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
  // Named after the line that runs: in a hook level 0 is the running function (luaL_error's
  // level 1 would name its caller).
  budget.RaiseLimitError(L, 0);
}

void ScriptBudget::CheckTime(lua_State* L) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) != Allocate) return;
  auto& budget = *static_cast<ScriptBudget*>(ud);
  if (!budget.cell_->Overrun()) return;
  // Armed, so that a script catching the error is stopped at its next instruction.
  Arm(*budget.cell_, L);
  // Level 1: the script's line that called the C function checking.
  budget.RaiseLimitError(L, 1);
}

void ScriptBudget::RaiseLimitError(lua_State* L, int level) const {
  luaL_where(L, level);
  lua_pushfstring(L, "script call exceeded %s s", limitText_.c_str());
  lua_concat(L, 2);
  lua_error(L);
}

}  // namespace Engine
