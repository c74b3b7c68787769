// Code images (the script's text chunk that returns its class tables) loaded into a fresh
// domain. The harness bounds each run's instructions and memory: the script runtime's own
// limits are not what is tested here.
#include <lua.hpp>

#include <cstdlib>

#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptType.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

namespace {
constexpr size_t kMemoryBudget = 64 << 20;

struct Budget {
  lua_Alloc inner = nullptr;
  void* innerData = nullptr;
  int64_t used = 0;  // may go below 0: blocks made before the budget was set are freed too
};

void* BudgetedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* budget = static_cast<Budget*>(ud);
  int64_t old = ptr ? static_cast<int64_t>(osize) : 0;
  int64_t grow = static_cast<int64_t>(nsize) - old;
  if (grow > 0 && budget->used + grow > static_cast<int64_t>(kMemoryBudget)) return nullptr;
  void* result = budget->inner(budget->innerData, ptr, osize, nsize);
  if (result || nsize == 0) budget->used += grow;
  return result;
}

void StopLongRuns(lua_State* L, lua_Debug*) { luaL_error(L, "the fuzz harness's instruction budget is spent"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  Budget budget;
  {
    ScriptDomain domain;
    lua_State* L = domain.State();
    budget.inner = lua_getallocf(L, &budget.innerData);
    lua_setallocf(L, BudgetedAlloc, &budget);
    lua_sethook(L, StopLongRuns, LUA_MASKCOUNT, 1 << 20);
    try {
      domain.LoadImage(Fuzz::Text(data, size), "fuzz.dll");
      for (const auto& name : domain.TypeNames()) domain.GetType(name);
    } catch (const ScriptError&) {}
    lua_sethook(L, nullptr, 0, 0);
  }
  return 0;
}
