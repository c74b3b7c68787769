/*
 * Checks calls from C++ into Lua: how arguments arrive, how results are read, and what an error
 * carries back. A small Recorder type written in Lua is loaded before each test; Take writes down
 * what it received in the global table seen, Echo returns its arguments, and Fail raises a
 * different kind of error for each number. Calls go either through Invoke with arguments or
 * through Begin, Push, Invoke and Result in that order. Several tests compare the Lua stack top
 * before and after, since a call must leave the stack as it found it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptType.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// Records what each call receives: the Lua type (math.type for numbers) and the text form.
const char kRecorder[] = R"(
local Recorder = {}
seen = {}
function Recorder.Take(a, b, c)
  local out = {}
  for i = 1, 3 do
    local v = select(i, a, b, c)
    local kind = math.type(v) or type(v)
    out[i] = kind .. ":" .. tostring(v)
  end
  seen[#seen + 1] = table.concat(out, " ")
end
function Recorder.Echo(...) return ... end
function Recorder.Fail(kind)
  if kind == 1 then error("boom") end
  if kind == 2 then local t = nil; return t.field end
  if kind == 3 then error("no position", 0) end
  if kind == 4 then error({ code = 7 }) end
  if kind == 5 then error(setmetatable({}, { __tostring = function() return "custom" end })) end
  if kind == 6 then return Engine.Vector2.new("x", 1) end
end
function Recorder.Bang() error("bang") end
function Recorder.Tick() seen[#seen + 1] = "tick" end
return { ["Test.Recorder"] = Recorder }
)";

class InvocationTest : public testing::Test {
 protected:
  // The chunk returns a table from type name to type, and GetType looks the name up there, so the
  // image has to be loaded first.
  void SetUp() override {
    domain.LoadImage(kRecorder, "Recorder.lua");
    type = domain.GetType("Test.Recorder");
  }
  // Reads the newest entry of seen, so it has to follow the call it checks and come before the
  // next one.
  std::string LastSeen() { return Eval<std::string>(domain, "seen[#seen]"); }

  ScriptDomain domain;
  ScriptType type;
};
}  // namespace

TEST_F(InvocationTest, PushesEachArgumentType) {
  ScriptMethod take = type.GetMethod("Take", 3);
  ASSERT_TRUE(take);
  Object thing("Thing");
  Ref<Object> gone;
  {
    // Dies at the end of this block, which leaves gone referring to a destroyed object. Such a
    // reference must reach Lua as nil, just like a null pointer.
    Object temporary("Temporary");
    gone = Ref<Object>(&temporary);
  }
  // Integers and floating-point numbers must keep their Lua subtype: 7 arrives as an integer,
  // while 2.5f and 0.1 arrive as floats.
  take.Invoke(int32_t{7}, 2.5f, 0.1);
  EXPECT_EQ(LastSeen(), "integer:7 float:2.5 float:0.1");
  take.Invoke(true, std::string("text"), std::optional<std::string>());
  EXPECT_EQ(LastSeen(), "boolean:true string:text nil:nil");
  take.Invoke(static_cast<const char*>(nullptr), std::optional<std::string>("some"), Vector2(1, 2));
  EXPECT_EQ(LastSeen(), "nil:nil string:some userdata:(1.00, 2.00)");
  take.Invoke(Ref<Object>(&thing), gone, static_cast<Object*>(nullptr));
  EXPECT_EQ(LastSeen(), "userdata:Thing (Engine.Object) nil:nil nil:nil");
  // The explicit length 3 keeps the zero byte inside the string. The smallest int32_t is written
  // as a subtraction because 2147483648 does not fit an int before the minus sign applies. The
  // comparison runs inside Lua, so it covers the bytes after the zero.
  take.Invoke(std::string("a\0b", 3), int32_t{-2147483647 - 1}, false);
  EXPECT_TRUE(Eval<bool>(domain, "seen[#seen] == 'string:a\\0b integer:-2147483648 boolean:false'")) << LastSeen();
}

TEST_F(InvocationTest, ReadsResults) {
  ScriptMethod echo = type.GetMethod("Echo", 0);
  auto context = echo.Begin();
  context.Push(int32_t{5}).Push("five").Push(true);
  context.Invoke();
  ASSERT_EQ(context.ResultCount(), 3);
  // Result counts from zero but error texts count from one, as Lua does, so a failed Result(1)
  // below reports result #2.
  EXPECT_EQ(context.Result<int32_t>(0), 5);
  EXPECT_EQ(context.Result<std::string>(1), "five");
  EXPECT_TRUE(context.Result<bool>(2));
  EXPECT_EQ(context.Result<std::optional<std::string>>(3), std::nullopt);  // past the end reads nil
  try {
    context.Result<int32_t>(1);
    FAIL() << "expected a type error";
  } catch (const ScriptTypeError& e) {
    EXPECT_STREQ(e.what(), "result #2: number expected, got string");
  }
  // A call keeping nothing reads nil, and the stack still goes back to where it was.
  int top = lua_gettop(domain.State());
  {
    // The inner block ends this context before the stack top is compared. The outer context is
    // still alive at both readings, so whatever it keeps on the stack cancels out.
    auto nothing = echo.Begin();
    nothing.Push(int32_t{5});
    nothing.Invoke(0);
    EXPECT_EQ(nothing.ResultCount(), 0);
    EXPECT_EQ(nothing.Result<std::optional<int32_t>>(0), std::nullopt);
  }
  EXPECT_EQ(lua_gettop(domain.State()), top);
}

TEST_F(InvocationTest, ScriptErrorsCarryMessageAndLocation) {
  ScriptMethod fail = type.GetMethod("Fail", 1);
  const int top = lua_gettop(domain.State());
  // Kinds 3, 4 and 5 raise values that carry no position of their own: a string raised at level 0,
  // a plain table and a table with __tostring. The message must gain the position of the raising
  // line all the same. Positions count from the empty line that opens the script text, so a line
  // added above Fail shifts these expectations.
  struct Case {
    int kind;
    const char* message;
    const char* location;
  } cases[] = {
      {1, "Recorder.lua:15: boom", "Recorder.lua:15"},
      {2, "Recorder.lua:16: attempt to index a nil value (local 't')", "Recorder.lua:16"},
      {3, "Recorder.lua:17: no position", "Recorder.lua:17"},
      {4, "Recorder.lua:18: (error object is a table value)", "Recorder.lua:18"},
      {5, "Recorder.lua:19: custom", "Recorder.lua:19"},
      {6, "Recorder.lua:20: bad argument #1 to 'new' (number expected, got string)", "Recorder.lua:20"},
  };
  for (const auto& c : cases) {
    try {
      fail.Invoke(c.kind);
      ADD_FAILURE() << "expected an error for kind " << c.kind;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.Location(), c.location);
      EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos) << e.Traceback();
    }
  }
  // Six failed calls in a row must leave nothing behind, neither error values nor message
  // handlers.
  EXPECT_EQ(lua_gettop(domain.State()), top);
  // Derived from the engine's error, so callers can catch the one base.
  EXPECT_THROW(fail.Invoke(1), Engine::Error);
}

// A failing call and one with results, as the caller sees them, and whether the stack went back
// to where it was.
std::string CallAndReport(ScriptType& type, lua_State* L) {
  int top = lua_gettop(L);
  std::string report;
  try {
    type.GetMethod("Fail", 1).Invoke(1);
  } catch (const ScriptError& e) {
    report = std::string(e.what()) + " at " + e.Location();
    if (e.Traceback().find("stack traceback") != std::string::npos) report += " with traceback";
  }
  // Without arguments or results a call takes a shorter way.
  try {
    type.GetMethod("Bang", 0).Invoke();
  } catch (const ScriptError& e) {
    report += std::string("; ") + e.what();
    if (e.Traceback().find("stack traceback") != std::string::npos) report += " with traceback";
  }
  // Tick succeeds by the short way right after Bang failed there. It adds nothing to the report,
  // but an error from it would escape this function and fail the test.
  type.GetMethod("Tick", 0).Invoke();
  {
    auto context = type.GetMethod("Echo", 0).Begin();
    context.Push(int32_t{5}).Push("five");
    context.Invoke();
    report += "; " + std::to_string(context.ResultCount()) + " results: " + context.Result<std::string>(1);
  }
  // The context above has ended with its block, so the top should be back at the value read on
  // entry.
  return report + (lua_gettop(L) == top ? "; balanced" : "; unbalanced");
}

// From C++ the domain's own message handler sits below the call; a C function's frame starts
// with its arguments instead, and the call brings its own.
TEST_F(InvocationTest, ReportsAndBalancesWhereverTheCallIsMadeFrom) {
  lua_State* L = domain.State();
  // The closure keeps only the bare address of the fixture's type, so report may be called only
  // while the fixture exists.
  lua_pushlightuserdata(L, &type);
  lua_pushcclosure(
      L,
      [](lua_State* L) {
        auto* type = static_cast<ScriptType*>(lua_touserdata(L, lua_upvalueindex(1)));
        std::string report = CallAndReport(*type, ScriptDomain::From(L).State());
        lua_pushlstring(L, report.data(), report.size());
        return 1;
      },
      1);
  lua_setglobal(L, "report");
  const std::string expected =
      "Recorder.lua:15: boom at Recorder.lua:15 with traceback; Recorder.lua:22: bang with traceback; 2 results: "
      "five; balanced";
  EXPECT_EQ(CallAndReport(type, L), expected);
  // Two values of the caller's own now lie below the call. The report must come out the same, and
  // both must still be there for the lua_pop that follows.
  lua_pushinteger(L, 1);
  lua_pushliteral(L, "the caller's own");
  EXPECT_EQ(CallAndReport(type, L), expected);
  lua_pop(L, 2);
  EXPECT_EQ(Eval<std::string>(domain, "report()"), expected);
  EXPECT_EQ(Eval<std::string>(domain, "report(1, 'two')"), expected);
  // Runs the call on a coroutine's stack, with the function print as the first argument. That puts
  // a callable value at the bottom of the frame, which must not be taken for a message handler.
  EXPECT_EQ(Eval<std::string>(domain, "coroutine.wrap(report)(print)"), expected);
}

TEST_F(InvocationTest, AnErrorCrossingCppAndBackKeepsItsOwnLocation) {
  struct Relay {
    static void Run(const LuaFunction& f) { f.Call(); }
  };
  struct Host : Object {};
  ClassBuilder<Host>(domain, "Test.Host").StaticMethod("Run", &Relay::Run);
  domain.Run("function inner() error('deep') end", "inner.lua");
  try {
    domain.Run("\nTest.Host.Run(inner)", "outer.lua");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "inner.lua:1: deep");
  }
}

TEST_F(InvocationTest, CallsIntoAClosedDomainFail) {
  ScriptMethod echo = type.GetMethod("Echo", 0);
  // The method handle was fetched while the domain was open, so the failure comes from the call
  // and not from the lookup.
  domain.Close();
  try {
    echo.Invoke();
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "cannot call into a closed script domain");
  }
  // A default-constructed method belongs to no type, and calling it must throw as well.
  EXPECT_THROW(ScriptMethod().Invoke(), ScriptError);
}
