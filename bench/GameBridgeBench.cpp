// One "Update" through the script game bridge (throttle check, guarded invoke, the time
// limit's entry mark) next to a bare lua_pcall of the same empty function on a state without
// any hook; a view announcement carrying (int, text, object) next to a bare lua_pcall with the
// same arguments; and a call running a thousand loop turns. "limit" 1 runs with the domain's
// time limit, 0 with none.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptType.h"
#include "engine/script/ScriptValue.h"
#include "shell/script/Game.h"

namespace {

const char kImage[] = R"(
local G = {}
function G.Awake() end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, view) end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
function G.Work() local s = 0 for i = 1, 1000 do s = s + i % 7 end return s end
return { ["TavroProject.Game"] = G }
)";

Vestan::Game* MakeBridge() {
  Vestan::Game::appdomain = std::make_shared<Engine::ScriptDomain>();
  Vestan::Game::appdomain->LoadImage(kImage, "TavroProject.dll");
  auto* game = Engine::SceneObject::Create("Game")->AddComponent<Vestan::Game>();
  game->interval = 0;
  return game;
}

void BareLuaPcall(benchmark::State& state) {
  MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  lua_State* L = Vestan::Game::appdomain->State();
  auto type = Vestan::Game::appdomain->GetType("TavroProject.Game");
  type.GetMethod("Update", 0).Function().Value().Push(L);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("call failed");
  }
  Engine::ResetRegistry::ResetAll();
}

void BridgeUpdate(benchmark::State& state) {
  Vestan::Game* game = MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  for (auto _ : state) game->Update();
  Engine::ResetRegistry::ResetAll();
}

// A call that runs a thousand loop turns: what the time limit costs script code.
void ScriptLoop(benchmark::State& state) {
  MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  auto work = Vestan::Game::appdomain->GetType("TavroProject.Game").GetMethod("Work", 0);
  for (auto _ : state) {
    auto context = work.Begin();
    context.Invoke(1);
  }
  Engine::ResetRegistry::ResetAll();
}

// The same three arguments pushed with the bare API, the object as its script handle made once.
void BareLuaPcallWithArguments(benchmark::State& state) {
  MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  auto* view = Engine::SceneObject::Create("ShopView");
  lua_State* L = Vestan::Game::appdomain->State();
  auto type = Vestan::Game::appdomain->GetType("TavroProject.Game");
  type.GetMethod("StartView", 3).Function().Value().Push(L);
  int function = luaL_ref(L, LUA_REGISTRYINDEX);
  Engine::ScriptValue<Engine::SceneObject*>::Push(L, view);
  int object = luaL_ref(L, LUA_REGISTRYINDEX);
  std::string name = "shop";
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushinteger(L, 42);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawgeti(L, LUA_REGISTRYINDEX, object);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) state.SkipWithError("call failed");
  }
  Engine::ResetRegistry::ResetAll();
}

void BridgeStartView(benchmark::State& state) {
  Vestan::Game* game = MakeBridge();
  if (state.range(0) == 0) Vestan::Game::appdomain->SetTimeLimit(0);
  auto* view = Engine::SceneObject::Create("ShopView");
  std::string name = "shop";
  for (auto _ : state) game->StartView(42, name, view);
  Engine::ResetRegistry::ResetAll();
}

}  // namespace

BENCHMARK(BareLuaPcall)->ArgName("limit")->Arg(0);
BENCHMARK(BridgeUpdate)->ArgName("limit")->Arg(0)->Arg(1);
BENCHMARK(BareLuaPcallWithArguments)->ArgName("limit")->Arg(0);
BENCHMARK(BridgeStartView)->ArgName("limit")->Arg(0)->Arg(1);
BENCHMARK(ScriptLoop)->ArgName("limit")->Arg(0)->Arg(1);
BENCHMARK_MAIN();
