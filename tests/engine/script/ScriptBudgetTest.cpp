#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/MemoryCharge.h"
#include "engine/script/InvocationContext.h"
#include "engine/script/LuaValue.h"
#include "engine/script/NativeFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// callback(f): calls f from C++ (an entry inside the running one) and raises its error.
int CallBack(lua_State* L) {
  // The inner block ends the lifetime of message and context before lua_error runs, because
  // lua_error may leave by longjmp, which would skip their destructors. Only this plain bool is
  // needed after the block.
  bool failed = false;
  {
    std::string message;
    try {
      InvocationContext context(LuaValue(L, 1));
      context.Invoke(0);
    } catch (const ScriptError& e) {
      message = e.what();
      failed = true;
    }
    // Lua copies the text, so it outlives message; lua_error then raises this top value.
    if (failed) lua_pushlstring(L, message.data(), message.size());
  }
  return failed ? lua_error(L) : 0;
}

int Hooked(lua_State* L) {
  lua_pushboolean(L, lua_gethook(L) != nullptr);
  return 1;
}

std::string ErrorOf(ScriptDomain& domain, const std::string& code) {
  try {
    domain.Run(code, "case");
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}
}  // namespace

TEST(ScriptBudget, AnEntryPastItsLimitIsStoppedWhereverItsLoopRuns) {
  ScriptDomain domain;
  domain.SetTimeLimit(0.02);
  lua_register(domain.State(), "callback", CallBack);
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"a coroutine", "coroutine.resume(coroutine.create(function() while true do end end))"},
      {"coroutines resumed by a loop that catches the limit",
       "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
      {"a __close run by coroutine.close",
       "local co = coroutine.create(function()\n"
       "  local guard <close> = setmetatable({}, {__close = function() while true do end end})\n"
       "  coroutine.yield()\n"
       "end)\n"
       "coroutine.resume(co)\n"
       "while true do pcall(coroutine.close, co) end"},
      {"a looping message handler", "xpcall(function() while true do end end, function() while true do end end)"},
      {"a looping message handler inside a coroutine",
       "coroutine.wrap(function() xpcall(function() while true do end end, function() while true do end end) end)()"},
      {"a looping __close of a coroutine the limit stopped",
       "coroutine.wrap(function()\n"
       "  local guard <close> = setmetatable({}, {__close = function() while true do end end})\n"
       "  while true do end\n"
       "end)()"},
      {"a call back from C++", "while true do pcall(callback, function() while true do end end) end"},
      {"a call back from C++ inside a coroutine",
       "coroutine.wrap(function() while true do pcall(callback, function() while true do end end) end end)()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = ErrorOf(domain, c.code);
    EXPECT_NE(error.find("script call exceeded 0.02 s"), std::string::npos) << error;
    // The next call runs in full, with no hook left behind.
    EXPECT_EQ(Eval<int>(domain, "(function() local s = 0 for i = 1, 1000 do s = s + 1 end return s end)()"), 1000);
  }
}

// A coroutine the limit stopped keeps its hooks off, so its __close handlers are never run,
// in that entry or a later one; one that ended in an ordinary error closes as usual, and a
// message handler and a yield inside xpcall work as before.
TEST(ScriptBudget, WhatTheLimitStoppedIsNotClosedAndOrdinaryClosesStillRun) {
  ScriptDomain domain;
  domain.SetTimeLimit(0.02);
  EXPECT_NE(ErrorOf(domain,
                    "stopped = coroutine.create(function()\n"
                    "  local guard <close> = setmetatable({}, {__close = function() while true do end end})\n"
                    "  while true do end\n"
                    "end)\n"
                    "coroutine.resume(stopped)")
                .find("script call exceeded 0.02 s"),
            std::string::npos);
  EXPECT_EQ(Eval<std::string>(domain, "select(2, coroutine.close(stopped))"),
            "a coroutine stopped by the time limit is not closed: its __close handlers would run unwatched");

  EXPECT_EQ(domain.Run("closed = 0\n"
                              "local function guarded(fail)\n"
                              "  return function()\n"
                              "    local guard <close> = setmetatable({}, {__close = function() closed = closed + 1 end})\n"
                              "    if fail then error('fails', 0) end\n"
                              "    coroutine.yield()\n"
                              "  end\n"
                              "end\n"
                              "local failed = coroutine.create(guarded(true))\n"
                              "coroutine.resume(failed)\n"
                              "local _, closeError = coroutine.close(failed)\n"
                              "local suspended = coroutine.create(guarded(false))\n"
                              "coroutine.resume(suspended)\n"
                              "coroutine.close(suspended)\n"
                              "local _, wrapError = pcall(coroutine.wrap(guarded(true)))\n"
                              "return closeError .. ' ' .. wrapError .. ' ' .. closed",
                              "closes")
                .As<std::string>(),
            "fails fails 3");
  EXPECT_EQ(domain.Run("local co = coroutine.wrap(function()\n"
                              "  return xpcall(function() coroutine.yield('in') error('out', 0) end,\n"
                              "                function(m) return 'handled ' .. m end)\n"
                              "end)\n"
                              "local first = co()\n"
                              "local ok, message = co()\n"
                              "return first .. ' ' .. tostring(ok) .. ' ' .. message",
                              "yields")
                .As<std::string>(),
            "in false handled out");
}

TEST(ScriptBudget, ACallWithinItsLimitRunsWithoutAHookAndDomainsKeepTheirOwnLimits) {
  ScriptDomain outer;
  ScriptDomain inner;
  inner.SetTimeLimit(0.02);
  lua_State* L = outer.State();
  lua_register(L, "hooked", Hooked);
  // The closure keeps a bare pointer, so inner must live as long as runInner can be called.
  lua_pushlightuserdata(L, &inner);
  lua_pushcclosure(
      L,
      [](lua_State* L) {
        auto* other = static_cast<ScriptDomain*>(lua_touserdata(L, lua_upvalueindex(1)));
        // ErrorOf catches the inner error here, so it reaches the outer script as a plain string
        // and not as an exception passing through its Lua frames.
        std::string message = ErrorOf(*other, "while true do end");
        lua_pushlstring(L, message.data(), message.size());
        return 1;
      },
      1);
  lua_setglobal(L, "runInner");
  // Lua evaluates the coroutine part only when the first call gives false, so a false result
  // proves that neither thread has a hook.
  EXPECT_FALSE(Eval<bool>(outer, "hooked() or coroutine.wrap(hooked)()"));
  // The inner domain's loop is stopped; the outer call that waited for it goes on.
  auto message = Eval<std::string>(outer, "runInner() .. (hooked() and ' (hooked)' or '')");
  EXPECT_NE(message.find("script call exceeded 0.02 s"), std::string::npos) << message;
  EXPECT_EQ(message.find("(hooked)"), std::string::npos);
  EXPECT_EQ(Eval<int>(inner, "6 * 7"), 42);
}

// Lua's blocks and the native buffers charged to the domain share one cap: what one holds the
// other cannot take, and a charge given back is room for both again.
TEST(ScriptBudget, LuaAndNativeChargesShareTheDomainsCap) {
  ScriptDomain domain;
  size_t base = domain.Budget().MemoryInUse();
  domain.SetMemoryLimit(base + (size_t(4) << 20));
  const char* kMegabyte = "local s = string.rep('x', 1024 * 1024)";
  auto charge = std::make_unique<MemoryCharge>(domain.Budget().Memory());
  charge->Resize(size_t(7) << 19, "a buffer");
  EXPECT_EQ(domain.Budget().MemoryInUse(), base + (size_t(7) << 19));
  EXPECT_NE(ErrorOf(domain, kMegabyte).find("not enough memory"), std::string::npos);
  EXPECT_THROW(charge->Resize(size_t(5) << 20, "a buffer"), MemoryLimitError);
  charge.reset();
  EXPECT_EQ(ErrorOf(domain, kMegabyte), "(no error)");
  EXPECT_THROW(MemoryCharge(domain.Budget().Memory()).Resize(size_t(5) << 20, "a buffer"), MemoryLimitError);
}

// What the engine keeps while a native function of the script runs counts against the domain's
// cap and is refused past it; the engine's own changes outside such calls are neither counted
// nor refused, and what shrinks is given back wherever it happens.
TEST(ScriptBudget, ChargesChangeOnTheRunningScriptsAccountOnly) {
  ScriptDomain domain;
  MemoryCharge held;
  auto keep = std::make_shared<NativeFunction>("keep", NativeFunction::Kind::Function);
  keep->AddOverload(1, [&held](lua_State* L) {
    held.Change(held.Bytes(), static_cast<size_t>(lua_tointeger(L, 1)), "a kept text");
    return 0;
  });
  NativeFunction::Push(domain.State(), keep);
  lua_setglobal(domain.State(), "keep");
  size_t base = domain.Budget().MemoryInUse();
  domain.SetMemoryLimit(base + (size_t(4) << 20));

  domain.Run("keep(2 << 20)", "case");
  EXPECT_EQ(held.Bytes(), size_t(2) << 20);
  EXPECT_GE(domain.Budget().MemoryInUse(), base + (size_t(2) << 20));
  EXPECT_NE(ErrorOf(domain, "keep(8 << 20)").find("not enough memory for a kept text (6.0 MiB)"), std::string::npos);
  EXPECT_EQ(held.Bytes(), size_t(2) << 20) << "a refused change holds what it held";

  EXPECT_EQ(MemoryAccount::Active(), nullptr) << "no call runs";
  held.Change(held.Bytes(), size_t(64) << 20, "the engine's own text");
  EXPECT_EQ(held.Bytes(), size_t(2) << 20);
  size_t before = domain.Budget().MemoryInUse();
  held.Change(held.Bytes(), size_t(1) << 20, "the engine's own text");
  EXPECT_EQ(before - domain.Budget().MemoryInUse(), size_t(1) << 20);
  MemoryCharge engines;
  engines.Change(0, size_t(64) << 20, "the engine's own text");
  EXPECT_FALSE(engines.Counts());
}

// A native function whose result does not fit under the cap fails with Lua's memory error, and
// the error skips none of its C++ frames: what the function held is freed, every time.
TEST(ScriptBudget, ANativeFunctionPastTheCapFailsWithItsFramesUnwound) {
  ScriptDomain domain;
  static int alive = 0;
  struct Held {
    Held() { ++alive; }
    ~Held() { --alive; }
  };
  auto big = std::make_shared<NativeFunction>("big", NativeFunction::Kind::Function);
  big->AddOverload(0, [](lua_State* L) {
    Held held;
    std::string text(256 << 10, 'y');
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
  NativeFunction::Push(domain.State(), big);
  lua_setglobal(domain.State(), "big");
  domain.SetMemoryLimit(domain.Budget().MemoryInUse() + (size_t(2) << 20));
  // Fills the cap, then asks for the big text again and again.
  EXPECT_EQ(domain
                .Run("fill = {}\n"
                     "pcall(function() for i = 1, 1e9 do fill[i] = string.rep('x', 1000) .. i end end)\n"
                     "local last\n"
                     "for i = 1, 20 do local ok, e = pcall(big) last = e end\n"
                     "return last",
                     "case")
                .As<std::string>(),
            "not enough memory");
  EXPECT_EQ(alive, 0);
  EXPECT_LE(domain.Budget().MemoryInUse(), 2 * domain.Budget().MemoryLimit());
  // Within the cap it answers.
  EXPECT_EQ(domain.Run("fill = nil collectgarbage() return #big()", "case").As<int>(), 256 << 10);
}

// With the script's memory at its cap, C++ still pushes the arguments of its next call: a block
// refused there, outside any protected call, would abort the process.
TEST(ScriptBudget, ArgumentsPushedWithTheCapFullStillReachTheScript) {
  ScriptDomain domain;
  domain.SetMemoryLimit(domain.Budget().MemoryInUse() + (size_t(2) << 20));
  domain.Run(
      "fill = {}\n"
      "pcall(function() for i = 1, 1e9 do fill[i] = string.rep('x', 1000) .. i end end)\n"
      "function size(s) return #s end",
      "case");
  InvocationContext context(domain.Run("return size", "f").As<LuaValue>());
  context.Push(std::string(64 << 10, 'a'));
  context.Invoke(1);
  EXPECT_EQ(context.Result<int>(0), 64 << 10);
  EXPECT_LE(domain.Budget().MemoryInUse(), 2 * domain.Budget().MemoryLimit());
  // Script code itself meets the plain cap.
  EXPECT_NE(ErrorOf(domain, "local s = string.rep('y', 1 << 20)").find("not enough memory"), std::string::npos);
}
