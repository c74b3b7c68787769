// The script's pattern functions (which the time limit can stop) next to the stock string
// library's on the same everyday work, in the same domain, inside a call with a time limit: a
// word split with gmatch, number parses with match, a trim of 1 KB with match and a gsub with
// captures. Each may cost at most 1.3 times the stock one. Both must give the same results. A
// pattern that backtracks long, for the pace of the matching itself (no goal).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>

#include "engine/script/ScriptBudget.h"
#include "engine/script/ScriptDomain.h"

namespace {
// Each work function takes the library to use and returns one value to check.
const char kWork[] = R"lua(
local words = {}
for i = 1, 200 do words[i] = ({ "alpha", "beta", "gamma", "delta", "x1", "42", "-7.5", "end." })[i % 8 + 1] end
local text = table.concat(words, " "):sub(1, 1024)
local padded = "   \t " .. text .. " \n  "
local numbers = {}
for i = 1, 64 do numbers[i] = (" "):rep(i % 4) .. tostring((i % 2 == 0 and -1 or 1) * i * 1.25) .. "kg" end

local work = {}
function work.words(lib)
  local count = 0
  for _ in lib.gmatch(text, "%a+") do count = count + 1 end
  return count
end
function work.numbers(lib)
  local total = 0
  for i = 1, #numbers do total = total + tonumber(lib.match(numbers[i], "^%s*(%-?%d+%.?%d*)")) end
  return total
end
function work.trim(lib) return (lib.match(padded, "^%s*(.-)%s*$")) end
function work.gsub(lib) return (lib.gsub(text, "(%w+)", "<%1>")) end
-- Every way to split 60 characters in four is tried, to find nothing: the matching itself.
local as = ("a"):rep(60)
function work.backtrack(lib) return lib.find(as, ".-.-.-b") == nil end
return work
)lua";

struct Fixture {
  Fixture() {
    L = domain.State();
    // A limit that is watched but never reached.
    domain.SetTimeLimit(600);
    lua_pushcfunction(L, luaopen_string);
    lua_call(L, 0, 1);
    stockRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "string");
    guardedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Opening the stock library pointed the strings' metatable at it: back to the domain's.
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, guardedRef);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
    if (luaL_loadbuffer(L, kWork, sizeof kWork - 1, "work") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    workRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~Fixture() {
    for (int ref : {stockRef, guardedRef, workRef}) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  }

  // Runs the work with the library; leaves its result on the stack, or nothing and false.
  bool Run(const char* name, int libraryRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, workRef);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, libraryRef);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK) return true;
    lua_pop(L, 1);
    return false;
  }

  Engine::ScriptDomain domain;
  lua_State* L = nullptr;
  int stockRef = LUA_NOREF, guardedRef = LUA_NOREF, workRef = LUA_NOREF;
};

// Runs the work with one library; the result must be the stock library's every time.
void RunWork(benchmark::State& state, const char* name, bool guarded) {
  Fixture f;
  lua_State* L = f.L;
  int base = lua_gettop(L);
  Engine::ScriptBudget::Entry entry(f.domain.Budget(), L);
  if (!f.Run(name, f.stockRef)) {
    state.SkipWithError("the stock work failed");
    return;
  }
  int expected = lua_gettop(L);
  int library = guarded ? f.guardedRef : f.stockRef;
  for (auto _ : state) {
    if (!f.Run(name, library) || !lua_rawequal(L, -1, expected)) {
      state.SkipWithError("the result differs from the stock library's");
      break;
    }
    lua_pop(L, 1);
  }
  lua_settop(L, base);
}

void BM_StockWordSplit(benchmark::State& state) { RunWork(state, "words", false); }
void BM_WordSplit(benchmark::State& state) { RunWork(state, "words", true); }
void BM_StockNumberParse(benchmark::State& state) { RunWork(state, "numbers", false); }
void BM_NumberParse(benchmark::State& state) { RunWork(state, "numbers", true); }
void BM_StockTrim(benchmark::State& state) { RunWork(state, "trim", false); }
void BM_Trim(benchmark::State& state) { RunWork(state, "trim", true); }
void BM_StockGsub(benchmark::State& state) { RunWork(state, "gsub", false); }
void BM_Gsub(benchmark::State& state) { RunWork(state, "gsub", true); }
void BM_StockBacktrack(benchmark::State& state) { RunWork(state, "backtrack", false); }
void BM_Backtrack(benchmark::State& state) { RunWork(state, "backtrack", true); }
BENCHMARK(BM_StockWordSplit);
BENCHMARK(BM_WordSplit);
BENCHMARK(BM_StockNumberParse);
BENCHMARK(BM_NumberParse);
BENCHMARK(BM_StockTrim);
BENCHMARK(BM_Trim);
BENCHMARK(BM_StockGsub);
BENCHMARK(BM_Gsub);
BENCHMARK(BM_StockBacktrack);
BENCHMARK(BM_Backtrack);
}  // namespace

BENCHMARK_MAIN();
