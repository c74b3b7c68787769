/*
 * Checks how C++ classes are exposed to Lua: methods, properties, fields, events, constructors and
 * class-wide members, and the exact text of the errors scripts get when they misuse them. The
 * fixture binds Body and Rocket into a fresh domain for each test. A test then puts a C++ object
 * into a Lua global through set, runs script code against it and looks at the result from both
 * sides. Later tests cover inheritance, classes that are not bound themselves, wrong declarations
 * and the balance of the Lua stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// Goes to and comes from Lua as its number. The gap before 2 means that the value, and not the
// position in the list, has to get through.
enum class Mode { Idle = 0, Busy = 2 };

// The class most tests bind. It has one member for each kind of binding: plain fields, a
// reference, a value type, an enum, an event, overloads, a getter with and without a setter, and
// statics.
class Body : public Object {
 public:
  using Object::Object;
  float mass = 1;
  Ref<Object> target;
  std::string label;
  Vector2 position;
  Mode mode = Mode::Idle;
  int hits = 0;
  Event<int32_t> onHit;

  // Names each field once with its member pointer. The visitor decides what to do with them:
  // ClassBuilder's Fields() turns them into script members.
  template <class V>
  static void Fields(V& v) {
    v("mass", &Body::mass);
    v("target", &Body::target);
    v("label", &Body::label);
    v("position", &Body::position);
    v("mode", &Body::mode);
  }
  // Documents and copies only: never bound.
  template <class V>
  static void PrivateFields(V& v) {
    v("_seen", &Body::_seen);
  }
  int _seen = 0;

  // Adds before it invokes, so a listener that reads hits finds the new total.
  void Hit(int32_t n) {
    hits += n;
    onHit.Invoke(n);
  }
  // Leaves hits alone and returns a product, so a test can tell which overload ran: Hit(6, 7) is
  // 42.
  int32_t Hit(int32_t a, int32_t b) { return a * b; }
  int32_t GetHits() const { return hits; }
  // Derived from mass, so writing it from a script shows that the setter ran: a weight of 19.6
  // gives a mass of 2.
  float GetWeight() const { return mass * 9.8f; }
  void SetWeight(float w) { mass = w / 9.8f; }
  Body& Self() { return *this; }

  // The statics outlive a test, unlike the domain, so TearDown resets them.
  static int32_t count;
  static Event<std::string> onAny;
  static int32_t Twice(int32_t x) { return 2 * x; }
};
int32_t Body::count = 0;
Event<std::string> Body::onAny;

// Bound with Body as its base. It registers launched by hand and leaves the rest to be found
// through Body.
class Rocket : public Body {
 public:
  using Body::Body;
  bool launched = false;
  void Launch() { launched = true; }
};

// Declares the base's fields with its own, as components do.
class Cargo : public Body {
 public:
  using Body::Body;
  int32_t crates = 0;
  template <class V>
  static void Fields(V& v) {
    // Hands the base's fields to the visitor too, so binding Cargo has to leave out those that a
    // bound Body already serves.
    Body::Fields(v);
    v("crates", &Cargo::crates);
  }
};

// Not bound itself: handles of it use the nearest bound base.
class Probe : public Rocket {
 public:
  using Rocket::Rocket;
};

class BindingTest : public testing::Test {
 protected:
  // Body is bound before Rocket, which names it as its base. The casts pick one overload of Hit
  // each, since the bare name would be ambiguous.
  void SetUp() override {
    ClassBuilder<Body>(domain, "Test.Body")
        .Fields()
        .Method("Hit", static_cast<void (Body::*)(int32_t)>(&Body::Hit))
        .Method("Hit", static_cast<int32_t (Body::*)(int32_t, int32_t)>(&Body::Hit))
        .Method("Self", &Body::Self)
        .Method("Describe", [](const Body& b, const std::string& prefix) { return prefix + b.label; })
        .Property("hits", &Body::GetHits)
        .Property("weight", &Body::GetWeight, &Body::SetWeight)
        .Event("onHit", &Body::onHit)
        .Constructor([this](const std::string& name) {
          // The script gets a plain pointer, so the fixture keeps the object alive for the rest of
          // the test.
          owned.push_back(std::make_unique<Body>(name));
          return owned.back().get();
        })
        .StaticMethod("Twice", &Body::Twice)
        .StaticField("count", &Body::count)
        .StaticProperty("owned", [this] { return static_cast<int32_t>(owned.size()); })
        .StaticEvent("onAny", &Body::onAny);
    ClassBuilder<Rocket>(domain, "Test.Rocket")
        .Base<Body>()
        .Method("Launch", &Rocket::Launch)
        .Field("launched", &Rocket::launched);
    // The shapes of onHit and onAny. A Lua function can be added to an event only when its shape
    // is registered here.
    domain.Delegates().AddMethodAdapter<int32_t>();
    domain.Delegates().AddMethodAdapter<std::string>();
    // Calling set from C++ writes a value into _G, which makes it a global for the code run later.
    set = domain.Run("return function(name, value) _G[name] = value end", "set").As<LuaFunction>();
  }
  // onAny may still hold callbacks made from Lua functions of this test's domain. They are dropped
  // here, before the domain goes.
  void TearDown() override {
    Body::count = 0;
    Body::onAny.Clear();
  }
  // Runs code and expects it to fail with exactly this message.
  void ExpectError(const std::string& code, const std::string& message) {
    try {
      domain.Run(code, "t.lua");
      ADD_FAILURE() << "expected an error for " << code;
    } catch (const ScriptError& e) {
      // message is a std::string, so this compares the text and not two pointers.
      EXPECT_EQ(e.what(), message) << code;
    }
  }

  // Declared first and so destroyed last: set, which refers to a function in this domain, and the
  // owned bodies go before it.
  ScriptDomain domain;
  LuaFunction set;
  std::vector<std::unique_ptr<Body>> owned;
};
}  // namespace

TEST_F(BindingTest, MethodsWithOverloadsAndArgumentChecks) {
  Body body("b");
  set.Call("b", &body);
  domain.Run("b:Hit(3); b:Hit(4)", "t.lua");
  EXPECT_EQ(body.hits, 7);
  EXPECT_EQ(Eval<int>(domain, "b:Hit(6, 7)"), 42);
  // rawequal passes over any __eq, so the same object must come back as the very same Lua value.
  EXPECT_TRUE(Eval<bool>(domain, "rawequal(b:Self(), b)"));
  body.label = "L";
  EXPECT_EQ(Eval<std::string>(domain, "b:Describe('label=')"), "label=L");

  ExpectError("b:Hit('x')", "t.lua:1: bad argument #1 to 'Hit' (number expected, got string)");
  ExpectError("b:Hit(1.5)", "t.lua:1: bad argument #1 to 'Hit' (number has no integer representation)");
  // In Lua 2^40 is a float with a whole value, so it passes the check for an integer and fails the
  // one for range.
  ExpectError("b:Hit(2^40)", "t.lua:1: bad argument #1 to 'Hit' (number 1099511627776 is out of range for int32)");
  ExpectError("b:Hit(1, 2, 3)", "t.lua:1: no overload of 'Hit' takes 3 arguments");
  // With a dot, 5 takes the place of self, so the message speaks of self and not of an argument.
  ExpectError("b.Hit(5, 1)", "t.lua:1: calling 'Hit' on bad self (Test.Body expected, got number)");
  ExpectError("b:Describe()", "t.lua:1: bad argument #1 to 'Describe' (string expected, got no value)");
  ExpectError("b:Launch()", "t.lua:1: 'Launch' is not a member of Test.Body");
  ExpectError("Engine.Vector2(1, 2):Describe('x')", "t.lua:1: 'Describe' is not a member of Engine.Vector2");
}

TEST_F(BindingTest, PropertiesAndFieldsFromTheFieldsDeclaration) {
  Body body("b");
  Object other("other");
  set.Call("b", &body);
  set.Call("other", &other);
  domain.Run(R"(
    b.mass = 2.5
    b.target = other
    b.label = "tag"
    b.position = Engine.Vector2(3, 4)
    b.mode = 2
  )",
             "t.lua");
  EXPECT_FLOAT_EQ(body.mass, 2.5f);
  EXPECT_EQ(body.target.Get(), &other);
  EXPECT_EQ(body.label, "tag");
  EXPECT_EQ(body.position, Vector2(3, 4));
  EXPECT_EQ(body.mode, Mode::Busy);
  // y is a float and prints as 4.0. The mode comes back as an integer and prints as 2.
  EXPECT_EQ(Eval<std::string>(domain, "b.target.name .. ' ' .. b.label .. ' ' .. b.position.y .. ' ' .. b.mode"),
            "other tag 4.0 2");

  // A field of value type is a copy, as for any value.
  domain.Run("local p = b.position; p.x = 100", "t.lua");
  EXPECT_EQ(body.position.x, 3);

  body.hits = 9;
  EXPECT_EQ(Eval<int>(domain, "b.hits"), 9);
  domain.Run("b.weight = 19.6", "t.lua");
  EXPECT_FLOAT_EQ(body.mass, 2.0f);
  // Near and not equal, because the value went through float on its way to mass and back.
  EXPECT_NEAR(Eval<double>(domain, "b.weight"), 19.6, 1e-5);

  domain.Run("b.target = nil", "t.lua");
  // Assigning nil empties the reference.
  EXPECT_FALSE(body.target);
  ExpectError("b.hits = 1", "t.lua:1: 'hits' of Test.Body cannot be set");
  ExpectError("b.Hit = 1", "t.lua:1: 'Hit' of Test.Body cannot be set");
  ExpectError("b.nothing = 1", "t.lua:1: 'nothing' is not a member of Test.Body");
  ExpectError("return b.nothing", "t.lua:1: 'nothing' is not a member of Test.Body");
  // _seen is declared in PrivateFields, which the binding does not visit, so for a script the name
  // doesn't exist.
  ExpectError("return b._seen", "t.lua:1: '_seen' is not a member of Test.Body");
  ExpectError("b.mass = 'heavy'", "t.lua:1: bad value for 'mass' (number expected, got string)");
  ExpectError("b.target = 5", "t.lua:1: bad value for 'target' (Engine.Object expected, got number)");
}

TEST_F(BindingTest, EventsTakeAddAndRemove) {
  Body body("b");
  set.Call("b", &body);
  domain.Run(R"(
    got = {}
    function first(n) got[#got + 1] = "first" .. n end
    function second(n) got[#got + 1] = "second" .. n end
    b.onHit:Add(first)
    b.onHit:Add(second)
    b.onHit:Add(first)
  )",
             "t.lua");
  // Adding the same function twice makes two entries.
  EXPECT_EQ(body.onHit.Count(), 3u);
  body.Hit(1);
  // Takes out one entry of first, the later one, as the order of first2 and second2 shows.
  // Removing print, which was not added, does nothing and raises no error.
  domain.Run("b.onHit:Remove(first); b.onHit:Remove(print)", "t.lua");
  body.Hit(2);
  domain.Run("b.onHit:Remove(first); b.onHit:Remove(second)", "t.lua");
  body.Hit(3);
  EXPECT_EQ(Eval<std::string>(domain, "table.concat(got, ' ')"), "first1 second1 first1 first2 second2");
  EXPECT_TRUE(body.onHit.IsEmpty());

  ExpectError("b.onHit:Add(5)", "t.lua:1: bad argument #1 to 'onHit:Add' (function expected, got number)");
  // With a dot the function itself arrives as self, so the message reminds the caller of the
  // colon.
  ExpectError("b.onHit.Add(first)",
              "t.lua:1: calling 'onHit:Add' on bad self (event expected (call Add and Remove with ':'))");
  ExpectError("b.onHit = first", "t.lua:1: 'onHit' of Test.Body cannot be set");
}

TEST_F(BindingTest, CoroutinesUseBindingsAndHandOutCallbacks) {
  Body body("b");
  set.Call("b", &body);
  domain.Run(R"(
    got = 0
    local co = coroutine.wrap(function()
      b:Hit(1)
      b.onHit:Add(function(n) got = got + n end)
      coroutine.yield()
    end)
    co()
  )",
             "t.lua");
  // The coroutine is still suspended and nothing refers to it any more, so it can be collected.
  // The callback it handed out must work without it.
  domain.Run("collectgarbage(); collectgarbage()", "gc");
  body.Hit(5);
  EXPECT_EQ(body.hits, 6);
  // 5 and not 6: the first hit came before the callback was added.
  EXPECT_EQ(Eval<int>(domain, "got"), 5);
}

TEST_F(BindingTest, AnEventOfAnUnregisteredShapeNamesTheShape) {
  struct Gauge : Object {
    // Two arguments of this kind are not among the shapes SetUp registers. Binding the event works
    // all the same, and the error comes when a script adds a function.
    Event<float, std::string> onChange;
  };
  ClassBuilder<Gauge>(domain, "Test.Gauge").Event("onChange", &Gauge::onChange);
  Gauge gauge;
  set.Call("g", &gauge);
  ExpectError("g.onChange:Add(function() end)",
              "t.lua:1: bad argument #1 to 'onChange:Add' (cannot turn a Lua function into a callback of shape "
              "'void(float, string)': the shape is not registered)");
}

TEST_F(BindingTest, ClassWideMembers) {
  EXPECT_EQ(Eval<int>(domain, "Test.Body.Twice(21)"), 42);
  domain.Run("Test.Body.count = 5", "t.lua");
  EXPECT_EQ(Body::count, 5);
  // Written from C++ and read from Lua: the binding refers to the variable itself and keeps no
  // copy.
  Body::count = 6;
  EXPECT_EQ(Eval<int>(domain, "Test.Body.count"), 6);
  ExpectError("Test.Body.count = 'x'", "t.lua:1: bad value for 'count' (number expected, got string)");
  ExpectError("Test.Body.owned = 1", "t.lua:1: 'owned' of Test.Body cannot be set");
  ExpectError("return Test.Body.nothing", "t.lua:1: 'nothing' is not a member of Test.Body");

  domain.Run("seen = ''; Test.Body.onAny:Add(function(s) seen = seen .. s end)", "t.lua");
  Body::onAny.Invoke("ping");
  EXPECT_EQ(Eval<std::string>(domain, "seen"), "ping");

  // Class-wide members are inherited as well.
  EXPECT_EQ(Eval<int>(domain, "Test.Rocket.Twice(4)"), 8);
  EXPECT_EQ(Eval<int>(domain, "Test.Rocket.count"), 6);
}

TEST_F(BindingTest, ConstructorsMakeObjectsAndValues) {
  EXPECT_EQ(Eval<std::string>(domain, "Test.Body.new('made').name"), "made");
  EXPECT_EQ(Eval<std::string>(domain, "Test.Body('called').name"), "called");
  // Both spellings, new and calling the class, went through the constructor once each.
  EXPECT_EQ(owned.size(), 2u);
  EXPECT_EQ(Eval<int>(domain, "Test.Body.owned"), 2);
  ExpectError("Test.Body.new()", "t.lua:1: bad argument #1 to 'new' (string expected, got no value)");
  // Constructors are not inherited.
  ExpectError("Test.Rocket.new('x')", "t.lua:1: 'new' is not a member of Test.Rocket");
  ExpectError("Test.Rocket('x')", "t.lua:1: Test.Rocket has no constructor");

  EXPECT_EQ(Eval<Vector2>(domain, "Engine.Vector2(1, 2) + Engine.Vector2.new(3, 4)"), Vector2(4, 6));
  EXPECT_EQ(Eval<Vector2>(domain, "Engine.Vector2()"), Vector2(0, 0));
  // The alpha left out becomes 1.
  EXPECT_EQ(Eval<Color>(domain, "Engine.Color(1, 0.5, 0)"), Color(1, 0.5f, 0, 1));
  EXPECT_TRUE(Eval<bool>(domain, "Engine.Vector2(1, 2) == Engine.Vector2(1, 2)"));
  // Values of different types are unequal even where their x and y agree.
  EXPECT_FALSE(Eval<bool>(domain, "Engine.Vector2(1, 2) == Engine.Vector3(1, 2)"));
  EXPECT_FLOAT_EQ(Eval<float>(domain, "Engine.Vector2(3, 4):Magnitude()"), 5);
  EXPECT_EQ(Eval<Vector2>(domain, "Engine.Vector2.one * 3"), Vector2(3, 3));
  ExpectError("Engine.Vector2(1, 2, 3)", "t.lua:1: no overload of 'new' takes 3 arguments");
}

TEST_F(BindingTest, DerivedClassesFindBaseMembers) {
  Rocket rocket("r");
  // Has no binding of its own, so the handle shows up as Test.Rocket and offers Rocket's members.
  Probe probe("p");
  set.Call("r", &rocket);
  set.Call("p", &probe);
  domain.Run("r:Launch(); r:Hit(2); r.mass = 3; r.label = r.name", "t.lua");
  EXPECT_TRUE(rocket.launched);
  EXPECT_EQ(rocket.hits, 2);
  EXPECT_FLOAT_EQ(rocket.mass, 3);
  EXPECT_EQ(rocket.label, "r");
  EXPECT_EQ(Eval<std::string>(domain, "tostring(p)"), "p (Test.Rocket)");
  domain.Run("p:Launch()", "t.lua");
  EXPECT_TRUE(probe.launched);
  // A Rocket argument refuses a plain Body.
  Body body("b");
  set.Call("b", &body);
  // Without a name the builder reopens the existing binding and adds to it.
  ClassBuilder<Rocket>(domain).StaticMethod("Check", [](Rocket* r) { return r != nullptr; });
  EXPECT_TRUE(Eval<bool>(domain, "Test.Rocket.Check(p)"));
  ExpectError("Test.Rocket.Check(b)", "t.lua:1: bad argument #1 to 'Check' (Test.Rocket expected, got Test.Body)");
}

TEST_F(BindingTest, FieldsOfABoundBaseStayTheBasesMembers) {
  // The base serves "mass" through its own binding, which a derived one must not shadow
  // (a base's setter may do more than store the value).
  ClassBuilder<Body>(domain).Property(
      "mass", [](const Body& b) { return b.mass; }, [](Body& b, float m) { b.mass = m * 2; });
  const ClassBinding& cargo = ClassBuilder<Cargo>(domain, "Test.Cargo").Base<Body>().Fields().Binding();
  std::vector<std::string> own;
  // The docs list what the binding declares itself, so inherited fields would show here if they
  // had been bound a second time.
  for (const MemberDoc& doc : cargo.docs) own.push_back(doc.name);
  EXPECT_EQ(own, (std::vector<std::string>{"crates"}));
  Cargo c("c");
  set.Call("c", &c);
  domain.Run("c.crates = 4; c.mass = 3", "t.lua");
  EXPECT_EQ(c.crates, 4);
  // 3 * 2: the assignment went through the setter bound on Body and not straight to the member.
  EXPECT_FLOAT_EQ(c.mass, 6);
}

TEST_F(BindingTest, BindingMistakesAreClearErrors) {
  // Body is already bound under another name.
  EXPECT_THROW(ClassBuilder<Body>(domain, "Test.Other"), ScriptError);
  struct Stray : Object {};
  // The name already belongs to another class.
  EXPECT_THROW(ClassBuilder<Stray>(domain, "Test.Body"), ScriptError);
  struct Loose : Object {};
  // The class is not bound yet and gets no name. The braces matter: with parentheses the statement
  // would declare a new variable called domain.
  EXPECT_THROW(ClassBuilder<Loose>{domain}, ScriptError);
  struct Deep : Rocket {};
  ClassBuilder<Deep> deep(domain, "Test.Deep");
  EXPECT_NO_THROW(deep.Base<Rocket>());
  // Launch is already there with the same parameters. The two methods called Hit differ in their
  // number of arguments, which makes them overloads.
  EXPECT_THROW(ClassBuilder<Rocket>(domain).Method("Launch", &Rocket::Launch), ScriptError);
  EXPECT_THROW(ClassBuilder<Vector2>(domain).Meta("__index", [](Vector2 v) { return v; }), ScriptError);
}

TEST_F(BindingTest, DeclaringBindingsLeavesTheStackAsItWasAlsoWhenANameIsTaken) {
  lua_State* L = domain.State();
  const int base = lua_gettop(L);  // the domain keeps its message handler there
  struct Craft : Rocket {};
  // There is no Fleet table yet, so one has to be made on the way to Craft, with the stack level
  // again afterwards.
  ClassBuilder<Craft>(domain, "Test.Fleet.Craft")
      .Base<Rocket>()
      .Method("Dock", [](Craft&) {})
      .StaticEvent("onAny", &Body::onAny);
  EXPECT_EQ(lua_gettop(L), base);

  // The walk down the name stops inside the Test table.
  domain.Run("Test.Taken = 5", "t.lua");
  struct Stray : Object {};
  try {
    ClassBuilder<Stray>(domain, "Test.Taken.Stray");
    ADD_FAILURE() << "a name through a number was bound";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "cannot bind 'Test.Taken.Stray': 'Taken' is taken by a number");
  }
  EXPECT_EQ(lua_gettop(L), base);
  // The failed binding left the value that stood in its way untouched.
  EXPECT_EQ(Eval<int>(domain, "Test.Taken"), 5);
  // The refused name binds nothing, so the class can still be bound elsewhere.
  ClassBuilder<Stray>(domain, "Test.Stray");
  EXPECT_EQ(Eval<std::string>(domain, "type(Test.Stray)"), "table");
  EXPECT_EQ(lua_gettop(L), base);
}
