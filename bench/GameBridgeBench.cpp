// One "Update" through the script game bridge (throttle check, guarded invoke, the time
// limit's entry mark) next to a bare lua_pcall of the same empty function on a state without
// any hook; a view announcement carrying (int, text, object) next to a bare lua_pcall with the
// same arguments; and a call running a thousand loop turns. "limit" 1 runs with the domain's
// time limit, 0 with none. The paired runs take turns within each iteration, a batch of bare
// calls then a batch through the bridge, so the ratio holds while the machine's speed drifts.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptType.h"
#include "engine/script/ScriptValue.h"
#include "shell/script/Game.h"

namespace {

const char kImage[] = R"(
local G = {}
local calls = 0
function G.Awake() end
function G.Update() calls = calls + 1 end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, view) calls = calls + 1 end
function G.Calls() return calls end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
function G.Work() local s = 0 for i = 1, 1000 do s = s + i % 7 end return s end
return { ["TavroProject.Game"] = G }
)";

// Times a batch of bare calls and one of bridge calls in turn each iteration. The measured time
// is the bridge's batch of a thousand (so microseconds read as nanoseconds per call);
// "over_bare" is its ratio to the bare calls'.
constexpr int kBatch = 1000;

template <class Bare, class Bridge>
void TakeTurns(benchmark::State& state, Bare bare, Bridge bridge) {
  using Clock = std::chrono::steady_clock;
  double bareSeconds = 0, bridgeSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) bare();
    auto middle = Clock::now();
    for (int i = 0; i < kBatch; ++i) bridge();
    auto end = Clock::now();
    bareSeconds += std::chrono::duration<double>(middle - start).count();
    double seconds = std::chrono::duration<double>(end - middle).count();
    bridgeSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["over_bare"] = bridgeSeconds / bareSeconds;
  state.counters["bare_ns"] = 1e9 * bareSeconds / kBatch / static_cast<double>(state.iterations());
}

// Calls of Update and StartView the script has seen.
int64_t ScriptCalls() {
  auto context = Vestan::Game::appdomain->GetType("TavroProject.Game").GetMethod("Calls", 0).Begin();
  context.Invoke(1);
  return context.Result<int64_t>(0);
}

// Fails the run unless every bare and bridge call of the batches reached the script.
void CheckCalls(benchmark::State& state, int64_t before, bool failed) {
  if (failed || ScriptCalls() - before != 2 * kBatch * state.iterations())
    state.SkipWithError("not every call reached the script");
}

Vestan::Game* MakeBridge() {
  Vestan::Game::appdomain = std::make_shared<Engine::ScriptDomain>();
  Vestan::Game::appdomain->LoadImage(kImage, "TavroProject.dll");
  auto* game = Engine::SceneObject::Create("Game")->AddComponent<Vestan::Game>();
  game->interval = 0;
  return game;
}

void Update(benchmark::State& state) {
  Vestan::Game* game = MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  lua_State* L = Vestan::Game::appdomain->State();
  auto type = Vestan::Game::appdomain->GetType("TavroProject.Game");
  type.GetMethod("Update", 0).Function().Value().Push(L);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  bool failed = false;
  int64_t before = ScriptCalls();
  TakeTurns(
      state,
      [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        failed |= lua_pcall(L, 0, 0, 0) != LUA_OK;
      },
      [&] { game->Update(); });
  CheckCalls(state, before, failed);
  Engine::ResetRegistry::ResetAll();
}

// The same three arguments pushed with the bare API, the object as its script handle made once.
void StartView(benchmark::State& state) {
  Vestan::Game* game = MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  auto* view = Engine::SceneObject::Create("ShopView");
  lua_State* L = Vestan::Game::appdomain->State();
  auto type = Vestan::Game::appdomain->GetType("TavroProject.Game");
  type.GetMethod("StartView", 3).Function().Value().Push(L);
  int function = luaL_ref(L, LUA_REGISTRYINDEX);
  Engine::ScriptValue<Engine::SceneObject*>::Push(L, view);
  int object = luaL_ref(L, LUA_REGISTRYINDEX);
  std::string name = "shop";
  bool failed = false;
  int64_t before = ScriptCalls();
  TakeTurns(
      state,
      [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushinteger(L, 42);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        failed |= lua_pcall(L, 3, 0, 0) != LUA_OK;
      },
      [&] { game->StartView(42, name, view); });
  CheckCalls(state, before, failed);
  Engine::ResetRegistry::ResetAll();
}

// A call that runs a thousand loop turns: what the time limit costs script code.
void ScriptLoop(benchmark::State& state) {
  MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  auto work = Vestan::Game::appdomain->GetType("TavroProject.Game").GetMethod("Work", 0);
  int64_t sum = 0;
  for (auto _ : state) {
    auto context = work.Begin();
    context.Invoke(1);
    sum = context.Result<int64_t>(0);
  }
  if (sum != 3003) state.SkipWithError("the loop did not run to its end");
  Engine::ResetRegistry::ResetAll();
}

}  // namespace

BENCHMARK(Update)->ArgName("limit")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(StartView)->ArgName("limit")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(ScriptLoop)->ArgName("limit")->Arg(0)->Arg(1);
