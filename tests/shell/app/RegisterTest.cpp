/*
 * Runs the shell's registration steps on a fresh script domain and checks the delegate registry
 * they fill. The fixture owns the domain, and the tests ask its registry to turn Lua functions or
 * held delegates into typed C++ callbacks. They cover which shapes are known, how arguments and
 * results cross between Lua and C++, and which error a wrong, empty or unregistered shape raises.
 */
#include <gtest/gtest.h>

#include "engine/math/Color.h"
#include "engine/net/WebSocket.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/tween/TweenCallbacks.h"
#include "shell/app/Register.h"
#include "shell/app/ScriptComparison.h"
#include "shell/app/ShellBindings.h"

namespace {

using namespace Engine;

class RegisterTest : public testing::Test {
 protected:
  void SetUp() override {
    App::Register::Base(domain);
    App::Register::Comparison(domain);
    App::Register::Events(domain);
    App::Register::Tweens(domain);
    App::Register::WebSockets(domain);
  }
  // The code must itself return a function: Run executes the chunk and As takes the function out
  // of its result.
  LuaFunction Function(const std::string& code) { return domain.Run(code, "test").As<LuaFunction>(); }
  ScriptDomain domain;
};

// Adding a handler to an event turns it into the event's callback shape; a shape no boot step
// registers would fail only when the script first adds one.
TEST_F(RegisterTest, EveryBoundEventHasItsCallbackShapeRegistered) {
  App::ShellBindings::Install(domain);
  size_t events = 0;
  // Misses are gathered rather than asserted one by one, so a single failing run lists each class,
  // event and shape still to register.
  std::string missing;
  for (const auto& binding : domain.Bindings().Classes())
    for (const auto& event : binding->eventShapes) {
      ++events;
      if (!event.registered(domain.Delegates()))
        missing += binding->name + "." + event.event + ": " + event.shape + "\n";
    }
  // With no events bound the loop would check nothing and `missing` would stay empty.
  EXPECT_GT(events, 0u);
  EXPECT_EQ(missing, "");
}

TEST_F(RegisterTest, ConvertersPassCallsThroughUnchanged) {
  auto& d = domain.Delegates();
  // 5 - 2 gives 3; swapped arguments would give -3.
  auto compare = d.Make<App::ScriptComparison>(Function("return function(a, b) return a.n - b.n end"));
  LuaValue a = domain.Run("return {n = 5}", "a"), b = domain.Run("return {n = 2}", "b");
  EXPECT_EQ(compare(a, b), 3);

  auto getter = d.Make<TweenColorGetter>(Function("return function() return Engine.Color(1, 0.5, 0, 1) end"));
  EXPECT_EQ(getter(), (Color{1, 0.5f, 0, 1}));

  // The handler returns nothing, so it leaves its arguments in a global that a later chunk in the
  // same domain reads back.
  auto closed = d.Make<WebSocket::ClosedHandler>(
      Function("return function(ws, code, text) last = ws.name .. ':' .. code .. ':' .. text end"));
  WebSocket socket("wss://game.example/live");
  closed(&socket, 4001, "bye");
  EXPECT_EQ(domain.Run("return last", "probe").As<std::string>(), "wss://game.example/live:4001:bye");
}

TEST_F(RegisterTest, HeldCallbacksAreCheckedAtCallTime) {
  auto& d = domain.Delegates();
  // Converting an empty delegate succeeds here; the null error comes only with the call.
  auto fromNone = d.Convert<WebSocket::OpenedHandler>(Delegate{});
  WebSocket socket("ws://x");
  EXPECT_THROW(fromNone(&socket), ScriptNullError);
  auto wrongShape = d.Convert<WebSocket::OpenedHandler>(Delegate::Of(std::function<void(int)>([](int) {})));
  EXPECT_THROW(wrongShape(&socket), ScriptCastError);
}

TEST_F(RegisterTest, AnUnregisteredShapeNamesItself) {
  try {
    domain.Delegates().Make<std::function<void(double, double)>>(Function("return function() end"));
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("shape 'void(double, double)'"), std::string::npos) << e.what();
  }
}

}  // namespace
