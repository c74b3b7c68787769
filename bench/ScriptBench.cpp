// The cost of calling into the script: a class-wide method through the invocation context next
// to a bare lua_pcall of the same empty function (the bridge may cost at most 1.5 times the
// bare call), and a call carrying (32-bit int, text, engine object).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptType.h"
#include "engine/script/ScriptValue.h"

namespace {
const char kImage[] = R"(
local Game = {}
local calls = 0
function Game.Update() calls = calls + 1 end
function Game.StartView(id, name, view) calls = calls + 1 end
function Game.Calls() return calls end
return { ["TavroProject.Game"] = Game }
)";

struct Fixture {
  Fixture() {
    domain.LoadImage(kImage, "TavroProject.dll");
    auto game = domain.GetType("TavroProject.Game");
    update = game.GetMethod("Update", 0);
    startView = game.GetMethod("StartView", 3);
    lua_State* L = domain.State();
    update.Function().Value().Push(L);
    updateRef = luaL_ref(L, LUA_REGISTRYINDEX);
    startView.Function().Value().Push(L);
    startViewRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // Fails the run unless each iteration's call reached the script.
  void CheckCalls(benchmark::State& state) {
    auto context = domain.GetType("TavroProject.Game").GetMethod("Calls", 0).Begin();
    context.Invoke(1);
    if (context.Result<int64_t>(0) != state.iterations()) state.SkipWithError("not every call reached the script");
  }
  Engine::ScriptDomain domain;
  Engine::ScriptMethod update, startView;
  int updateRef, startViewRef;
};

void BM_BareLuaPcall(benchmark::State& state) {
  Fixture f;
  lua_State* L = f.domain.State();
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.updateRef);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("call failed");
  }
  f.CheckCalls(state);
}
BENCHMARK(BM_BareLuaPcall);

void BM_InvokeUpdate(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.update.Invoke();
  f.CheckCalls(state);
}
BENCHMARK(BM_InvokeUpdate);

// The bare call with the same three values; the object's handle is made once and reused.
void BM_BareLuaPcallIntTextObject(benchmark::State& state) {
  Fixture f;
  lua_State* L = f.domain.State();
  Engine::Object view("View");
  std::string name = "ShopView";
  Engine::ScriptValue<Engine::Ref<Engine::Object>>::Push(L, Engine::Ref<Engine::Object>(&view));
  int handleRef = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.startViewRef);
    lua_pushinteger(L, 42);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawgeti(L, LUA_REGISTRYINDEX, handleRef);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) state.SkipWithError("call failed");
  }
  f.CheckCalls(state);
}
BENCHMARK(BM_BareLuaPcallIntTextObject);

void BM_InvokeIntTextObject(benchmark::State& state) {
  Fixture f;
  Engine::Object view("View");
  Engine::Ref<Engine::Object> handle(&view);
  std::string name = "ShopView";
  for (auto _ : state) f.startView.Invoke(int32_t{42}, name, handle);
  f.CheckCalls(state);
}
BENCHMARK(BM_InvokeIntTextObject);
}  // namespace
