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

void* ScriptBudget::Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* budget = static_cast<ScriptBudget*>(ud);
  // Without a block, osize tells the kind of object, not a size.
  size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    budget->inUse_ -= old;
    return nullptr;
  }
  size_t limit = budget->memoryLimit_;
  if (limit && nsize > old && (budget->inUse_ >= limit || nsize - old > limit - budget->inUse_)) return nullptr;
  void* block = std::realloc(ptr, nsize);
  if (block) budget->inUse_ = budget->inUse_ - old + nsize;
  return block;
}

void ScriptBudget::SetTimeLimit(lua_State* L, double seconds) {
  timeLimit_ = seconds > 0 ? seconds : 0;
  limitText_ = fmt::format("{}", timeLimit_);
  if (timeLimit_ > 0) {
    lua_sethook(L, Hook, LUA_MASKCOUNT, kHookCount);
  } else {
    lua_sethook(L, nullptr, 0, 0);
  }
}

void ScriptBudget::Hook(lua_State* L, lua_Debug*) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  auto* budget = static_cast<ScriptBudget*>(ud);
  if (budget->timeLimit_ <= 0) return;
  auto now = std::chrono::steady_clock::now();
  if (budget->timedEntry_ != budget->entries_) {
    budget->timedEntry_ = budget->entries_;
    budget->entryStart_ = now;
    // A thread left hooking every instruction by an overrun goes back to the usual count.
    if (lua_gethookcount(L) != kHookCount) lua_sethook(L, Hook, LUA_MASKCOUNT, kHookCount);
    return;
  }
  if (std::chrono::duration<double>(now - budget->entryStart_).count() > budget->timeLimit_) {
    // From now on the error is raised at every instruction of the entry: a script may catch it
    // (pcall returns false) but cannot go on running, so the entry ends.
    if (lua_gethookcount(L) != 1) lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    luaL_error(L, "script call exceeded %s s", budget->limitText_.c_str());
  }
}

}  // namespace Engine
