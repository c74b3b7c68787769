/*
 * Checks how Lua functions become C++ callbacks through the registry a script domain hands out. An
 * adapter registers a callable shape such as void(int32, string), a converter builds another
 * callback type from such a shape, and Make or a bound parameter then turns a Lua function into
 * the wanted type. The adapter has to be registered before Make runs, since a missing shape fails
 * there, while a wrong result or a mismatched held shape shows only when the callback is called.
 * The last tests follow how long a held function lives, against its copies and its domain.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/Delegate.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// Callback types of their own, as a UI toolkit or tween library declares them.
class ColorGetter {
 public:
  ColorGetter() = default;
  template <class F>
  explicit ColorGetter(F f) : f_(std::move(f)) {}
  Color operator()() const { return f_(); }
  // True while f_ holds a function. A default-constructed getter holds none, and calling it would
  // throw std::bad_function_call.
  explicit operator bool() const { return static_cast<bool>(f_); }

 private:
  std::function<Color()> f_;
};

class CloseHandler {
 public:
  CloseHandler() = default;
  template <class F>
  explicit CloseHandler(F f) : f_(std::move(f)) {}
  void operator()(uint16_t code, const std::string& text) const { f_(code, text); }

 private:
  std::function<void(uint16_t, const std::string&)> f_;
};
}  // namespace

namespace Engine {
// Lets ColorGetter stand as a parameter of a bound method, as in Tween::Red below. The
// specialization has to come before the first use that needs it. CloseHandler has none because it
// is only reached through Convert.
template <>
struct ScriptValue<ColorGetter> : ScriptCallbackValue<ColorGetter> {};
}  // namespace Engine

namespace {
class DelegateTest : public testing::Test {
 protected:
  // Evaluates the code as an expression in a chunk named cb.lua. The "return " prefix adds no line
  // break, so error positions still count lines as the caller wrote them.
  LuaFunction Function(const std::string& code) { return domain.Run("return " + code, "cb.lua").As<LuaFunction>(); }
  DelegateRegistry& registry() { return domain.Delegates(); }

  // GoogleTest builds a new fixture for each test, so shapes and converters registered by one test
  // are absent in the next. The tests for missing shapes depend on that.
  ScriptDomain domain;
};
}  // namespace

TEST_F(DelegateTest, RegisteredShapesTurnLuaFunctionsIntoCallbacks) {
  // A method adapter lists parameters only and returns void, so this one gives void(int32,
  // string). A function adapter's list includes the result type: three int32_t give int32(int32,
  // int32).
  registry().AddMethodAdapter<int32_t, std::string>();
  registry().AddFunctionAdapter<int32_t, int32_t, int32_t>();
  domain.Run("log = {}", "x");
  auto record =
      registry().Make<std::function<void(int32_t, std::string)>>(Function("function(n, s) log[#log + 1] = s .. n end"));
  record(3, "x");
  record(4, "y");
  EXPECT_EQ(Eval<std::string>(domain, "table.concat(log, ',')"), "x3,y4");
  auto add = registry().Make<std::function<int32_t(int32_t, int32_t)>>(Function("function(a, b) return a + b end"));
  EXPECT_EQ(add(20, 22), 42);
  // The callback without arguments is always registered.
  EXPECT_TRUE(registry().Has<std::function<void()>>());
  EXPECT_EQ(registry().Shapes().front(), "void()");
  // None gives an empty callback.
  EXPECT_FALSE(registry().Make<std::function<void(int32_t, std::string)>>(LuaFunction()));
}

TEST_F(DelegateTest, AnUnregisteredShapeFailsNamingIt) {
  try {
    // Make itself throws, before the Lua function is ever called. The shape text names Ref<Object>
    // by its object type, Engine::Object.
    registry().Make<std::function<void(int32_t, Ref<Object>)>>(Function("function() end"));
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "cannot turn a Lua function into a callback of shape 'void(int32, Engine::Object)': "
                 "the shape is not registered");
  }
  // The same through a bound parameter.
  struct Button : Object {
    // The body can stay empty, since converting the argument fails before the method is entered.
    static void OnClick(std::function<float(std::string)>) {}
  };
  ClassBuilder<Button>(domain, "Test.Button").StaticMethod("OnClick", &Button::OnClick);
  try {
    domain.Run("Test.Button.OnClick(function() end)", "b.lua");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "b.lua:1: bad argument #1 to 'OnClick' (cannot turn a Lua function into a callback of shape "
                 "'float(string)': the shape is not registered)");
  }
}

TEST_F(DelegateTest, ConvertersBuildTheirTypeFromARegisteredShape) {
  // Both registrations are needed: the adapter turns the Lua function into std::function<Color()>,
  // and the converter wraps that in a ColorGetter.
  registry().AddFunctionAdapter<Color>();
  registry().AddConverter<ColorGetter, std::function<Color()>>();
  auto getter = registry().Make<ColorGetter>(Function("function() return Engine.Color(1, 0, 0.5, 1) end"));
  EXPECT_EQ(getter(), Color(1, 0, 0.5f, 1));

  // Through a bound parameter of the converter's type.
  struct Tween : Object {
    static float Red(ColorGetter g) { return g().r; }
  };
  ClassBuilder<Tween>(domain, "Test.Tween").StaticMethod("Red", &Tween::Red);
  // The argument becomes a ColorGetter on its way into Red, which calls back into Lua and hands
  // the red part, 0.25, back as the script's result.
  EXPECT_FLOAT_EQ(Eval<float>(domain, "Test.Tween.Red(function() return Engine.Color(0.25, 0, 0) end)"), 0.25f);

  // A function result of the wrong type fails when called.
  auto wrong = registry().Make<ColorGetter>(Function("function() return 5 end"));
  // Make above accepted this function because its result is unknown until it runs. The number 5 is
  // rejected only when the call reads it as a Color.
  try {
    wrong();
    FAIL() << "expected an error";
  } catch (const ScriptTypeError& e) {
    EXPECT_STREQ(e.what(), "result #1: Engine.Color expected, got number");
  }
}

TEST_F(DelegateTest, AConverterWhoseSourceShapeIsMissingSaysSo) {
  registry().AddConverter<ColorGetter, std::function<Color()>>();
  try {
    registry().Make<ColorGetter>(Function("function() end"));
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("its source shape 'Engine::Color()' is not registered"), std::string::npos)
        << e.what();
  }
}

TEST_F(DelegateTest, ConvertersPassCallsThroughAndCheckTheHeldShapeAtEachCall) {
  registry().AddConverter<CloseHandler, std::function<void(uint16_t, const std::string&)>>();
  uint16_t seenCode = 0;
  std::string seenText;
  // No Lua function takes part here: the delegate wraps a C++ function directly. The code 65535 is
  // the largest uint16_t, so a narrower or signed step on the way would change it.
  CloseHandler handler = registry().Convert<CloseHandler>(
      Delegate::Of(std::function<void(uint16_t, const std::string&)>([&](uint16_t code, const std::string& text) {
        seenCode = code;
        seenText = text;
      })));
  handler(65535, "bye");
  EXPECT_EQ(seenCode, 65535);
  EXPECT_EQ(seenText, "bye");

  // Converting never fails; calling does.
  CloseHandler other = registry().Convert<CloseHandler>(Delegate::Of(std::function<void(int32_t)>([](int32_t) {})));
  try {
    other(1000, "x");
    FAIL() << "expected a cast error";
  } catch (const ScriptCastError& e) {
    EXPECT_STREQ(e.what(), "cannot cast a callback of shape 'void(int32)' to 'void(uint16, string)'");
  }
  // An empty delegate converts too, and the null error waits for the call.
  CloseHandler none = registry().Convert<CloseHandler>(Delegate());
  EXPECT_THROW(none(1000, "x"), ScriptNullError);
  EXPECT_THROW(registry().Convert<ColorGetter>(Delegate()), ScriptError);  // no such converter
}

TEST_F(DelegateTest, AScriptErrorInACallbackReachesItsCaller) {
  registry().AddMethodAdapter<int32_t>();
  // The \n puts error() on the second line of the chunk, which is why the expected position is
  // cb.lua:2.
  auto callback = registry().Make<std::function<void(int32_t)>>(Function("function(n)\n error('bad ' .. n) end"));
  try {
    callback(3);
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "cb.lua:2: bad 3");
  }
}

TEST_F(DelegateTest, AHeldFunctionIsReleasedWithItsLastCopy) {
  registry().AddMethodAdapter<>();
  // A table with weak values does not keep the function alive, so its entry shows whether C++
  // still holds a reference.
  domain.Run("weak = setmetatable({}, { __mode = 'v' })", "w");
  auto callback = registry().Make<std::function<void()>>(
      Function("(function() local f = function() end; weak[1] = f; return f end)()"));
  auto copy = callback;
  callback = nullptr;
  // With the first callback cleared, the copy alone must carry the function through a full
  // collection. Once the copy is cleared as well, the same collection empties the weak entry.
  domain.Run("collectgarbage(); collectgarbage()", "gc");
  EXPECT_TRUE(Eval<bool>(domain, "weak[1] ~= nil"));
  copy = nullptr;
  domain.Run("collectgarbage(); collectgarbage()", "gc");
  EXPECT_TRUE(Eval<bool>(domain, "weak[1] == nil"));
}

TEST_F(DelegateTest, AHeldCallbackOutlivingItsDomainFailsCleanly) {
  // Held by pointer so that the domain can be destroyed while the callback and the value made from
  // it still exist. The fixture's own domain would last until the test ends.
  auto other = std::make_unique<ScriptDomain>();
  auto callback =
      other->Delegates().Make<std::function<void()>>(other->Run("return function() end", "x").As<LuaFunction>());
  LuaValue value = other->Run("return {}", "x");
  other.reset();
  EXPECT_THROW(callback(), ScriptError);
  EXPECT_FALSE(value.IsAlive());
  callback = nullptr;  // releasing after the domain is gone touches nothing
}
