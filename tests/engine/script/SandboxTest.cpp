/*
 * Runs short scripts in a new ScriptDomain per test and checks what a script can reach, what it is
 * refused and how the domain closes. Values come back to C++ through Eval, which takes a Lua
 * expression, while statements go through domain.Run. A refusal shows up as a nil name, as a
 * message in second place after load or pcall, or as a ScriptError thrown into C++.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

TEST(ScriptSandbox, OffersNothingThatReachesFilesProcessesOrCModules) {
  ScriptDomain domain;
  for (const char* absent : {"io",
                             "package",
                             "require",
                             "dofile",
                             "loadfile",
                             "os.execute",
                             "os.getenv",
                             "os.remove",
                             "os.rename",
                             "os.exit",
                             "os.tmpname",
                             "os.setlocale",
                             "debug.getinfo",
                             "debug.sethook",
                             "debug.getregistry",
                             "debug.setmetatable",
                             "debug.getupvalue",
                             "debug.setupvalue",
                             "debug.getlocal",
                             "debug.upvalueid"}) {
    // The os and debug tables themselves must exist: with os missing, os.execute == nil would
    // raise an error for indexing nil instead of giving true.
    EXPECT_TRUE(Eval<bool>(domain, std::string(absent) + " == nil")) << absent;
  }
  for (const char* present : {"os.time", "os.clock", "os.date", "debug.traceback", "string.format", "table.concat",
                              "math.floor", "utf8.char", "coroutine.wrap", "load", "pcall", "setmetatable"}) {
    EXPECT_EQ(Eval<std::string>(domain, "type(" + std::string(present) + ")"), "function") << present;
  }
}

TEST(ScriptSandbox, TheKeptPartsWork) {
  ScriptDomain domain;
  EXPECT_EQ(Eval<std::string>(domain, "('abc'):upper()"), "ABC");
  EXPECT_GT(Eval<int64_t>(domain, "os.time()"), 1600000000);
  // The ! asks for UTC. In local time, second 0 still falls in 1969 west of Greenwich.
  EXPECT_EQ(Eval<std::string>(domain, "os.date('!%Y', 0)"), "1970");
  EXPECT_TRUE(Eval<bool>(domain, "debug.traceback('x'):find('stack traceback') ~= nil"));
  EXPECT_EQ(Eval<int>(domain, "load('return 1 + 2')()"), 3);
  // The fourth argument becomes the chunk's environment, so x is read from that table and not from
  // the globals.
  EXPECT_EQ(Eval<int>(domain, "load('return x', 'chunk', 't', { x = 7 })()"), 7);
}

TEST(ScriptSandbox, LoadRefusesBinaryChunksWhateverModeIsAsked) {
  ScriptDomain domain;
  for (const char* call :
       {"load(string.dump(function() return 1 end))", "load(string.dump(function() return 1 end), 'x', 'b')",
        "load(string.dump(function() return 1 end), 'x', 'bt')"}) {
    // On failure load returns nil and a message instead of raising, so select(2, ...) picks the
    // message.
    auto message = Eval<std::string>(domain, "select(2, " + std::string(call) + ")");
    EXPECT_NE(message.find("binary chunk"), std::string::npos) << call << ": " << message;
  }
  // A reader function cannot sneak the bytes in piece by piece either.
  auto message = Eval<std::string>(domain,
                                   "select(2, load(coroutine.wrap(function() "
                                   "coroutine.yield(string.dump(function() end)) end)))");
  // load calls the wrapped coroutine as its reader: the first call yields the dump, and a later
  // one would return nothing, which ends the chunk.
  EXPECT_NE(message.find("binary chunk"), std::string::npos) << message;
}

TEST(ScriptSandbox, PrintWritesToTheEngineLog) {
  ScopedLogCapture log;
  ScriptDomain domain;
  domain.Run("print('hello', 1, nil, true)", "p");
  // The nil in the middle must be printed as text and must not end the argument list.
  EXPECT_TRUE(log->Contains(LogLevel::Info, "hello\t1\tnil\ttrue")) << log->All();
}

TEST(ScriptSandbox, ClosingTheDomainClosesTheState) {
  auto domain = std::make_unique<ScriptDomain>();
  EXPECT_EQ(ScriptDomain::Current(), domain.get());
  // This value is still in scope at domain.reset(), so its destructor runs after the domain is
  // gone and must not need an open state.
  LuaValue held = domain->Run("return {}", "t");
  domain->Close();
  EXPECT_FALSE(domain->IsOpen());
  EXPECT_EQ(ScriptDomain::Current(), nullptr);
  EXPECT_FALSE(held.IsAlive());
  EXPECT_THROW(domain->Run("return 1", "x"), ScriptError);
  domain->Close();  // twice is fine
  domain.reset();
}

TEST(ScriptSandbox, TheDomainCannotBeClosedUnderARunningCall) {
  struct Closer : Object {};
  ScriptDomain domain;
  // Close is called here while the Lua state is still executing the script, and closing the state
  // would free the stack that call returns to.
  ClassBuilder<Closer>(domain, "Test.Closer").StaticMethod("Close", [&domain] { domain.Close(); });
  try {
    domain.Run("Test.Closer.Close()", "c.lua");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    // The refusal travels through the script as a Lua error, which is why it carries the chunk
    // name and line.
    EXPECT_STREQ(e.what(), "c.lua:1: cannot close the script domain from inside a script call");
  }
  EXPECT_TRUE(domain.IsOpen());
}

// A finalizer would run whenever the collector does, between the script's calls too, where no
// time limit watches it: the script cannot set one. Other metatables behave as before.
TEST(ScriptSandbox, SetmetatableRefusesFinalizersAndKeepsEverythingElse) {
  ScriptDomain domain;
  EXPECT_NE(Eval<std::string>(domain, "select(2, pcall(setmetatable, {}, {__gc = function() while true do end end}))")
                .find("finalizers (__gc) are not available to the script"),
            std::string::npos);
  // The key is absent from the table, so the lookup falls to __index and gives 7.
  EXPECT_EQ(Eval<int>(domain, "setmetatable({}, {__index = function() return 7 end}).anything"), 7);
  EXPECT_TRUE(Eval<bool>(domain, "getmetatable(setmetatable({}, nil)) == nil"));
  // The inner call sets a metatable with a __metatable field, and that field makes the outer call
  // fail.
  EXPECT_NE(Eval<std::string>(domain, "select(2, pcall(setmetatable, setmetatable({}, {__metatable = 'locked'}), {}))")
                .find("cannot change a protected metatable"),
            std::string::npos);
  // A __gc added after the metatable is set is never run (the collector decides at setmetatable).
  domain.Run(
      "local mt = {} local t = setmetatable({}, mt) mt.__gc = function() ran = true end t = nil "
      "collectgarbage() collectgarbage()",
      "late");
  // The script sets ran as a global, so a finalizer run by either collection would be visible
  // here.
  EXPECT_TRUE(Eval<bool>(domain, "ran == nil"));
}
