#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// A type of its own, so that the texts below must show the registered name Test.Part and not that
// of the base class.
class Part : public Object {
 public:
  using Object::Object;
};

class ObjectHandleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Hand(f, part) calls f(part) from inside a bound call.
    ClassBuilder<Part>(domain, "Test.Part").StaticMethod("Hand", [](const LuaFunction& f, Part* part) {
      f.Call(part);
    });
    keep = domain
               .Run(R"(
      held = {}
      return function(h) held[#held + 1] = h end)",
                    "keep.lua")
               .As<LuaFunction>();
  }
  // The script keeps what it is given in held[n].
  const LuaFunction& Keep() const { return keep; }

  ScriptDomain domain;
  // Declared after domain, so this Lua reference is released before the domain closes.
  LuaFunction keep;
};
}  // namespace

TEST_F(ObjectHandleTest, ALiveObjectIsTheSameHandleEachTime) {
  auto part = std::make_unique<Part>("wheel");
  Keep().Call(Ref<Part>(part.get()));
  Keep().Call(part.get());
  // rawequal ignores metamethods, and so does the table lookup below, so both need the very same
  // userdata and not just two handles that compare equal. Without that, scripts could not use
  // objects as table keys.
  EXPECT_TRUE(Eval<bool>(domain, "rawequal(held[1], held[2])"));
  EXPECT_TRUE(Eval<bool>(domain, "({ [held[1]] = true })[held[2]]"));
  EXPECT_EQ(Eval<std::string>(domain, "held[1].name"), "wheel");
  EXPECT_EQ(Eval<int>(domain, "held[1]:GetInstanceID()"), part->GetInstanceID());
  EXPECT_EQ(Eval<std::string>(domain, "tostring(held[1])"), "wheel (Test.Part)");
  EXPECT_FALSE(Eval<bool>(domain, "IsNull(held[1])"));
  // Lua's getmetatable returns the __metatable field if there is one, so scripts see this text and
  // never the real metatable.
  EXPECT_EQ(Eval<std::string>(domain, "getmetatable(held[1])"), "locked");
  // Back into C++ as the same object.
  EXPECT_EQ(Eval<Part*>(domain, "held[1]"), part.get());
  EXPECT_EQ(Eval<Ref<Object>>(domain, "held[1]").Get(), part.get());
}

// From C++ outside any script call a handle is found in the table the domain keeps on its stack;
// from inside a bound call, whose frame holds its own arguments there, through the registry.
// Either way, in any order, an object is one handle, and one the script dropped is made anew.
TEST_F(ObjectHandleTest, AnObjectIsOneHandleWhereverItIsPushedFrom) {
  LuaFunction hand =
      domain.Run("return function(keep, part) Test.Part.Hand(keep, part) end", "hand.lua").As<LuaFunction>();
  struct Case {
    const char* name;
    void (*push)(const LuaFunction& keep, const LuaFunction& hand, Part* part);
  } cases[] = {
      {"pointer from C++", [](const LuaFunction& k, const LuaFunction&, Part* p) { k.Call(p); }},
      {"weak handle from C++", [](const LuaFunction& k, const LuaFunction&, Part* p) { k.Call(Ref<Part>(p)); }},
      {"from inside a bound call", [](const LuaFunction& k, const LuaFunction& h, Part* p) { h.Call(k, p); }},
  };
  lua_State* L = domain.State();
  const int top = lua_gettop(L);
  for (const auto& first : cases) {
    for (const auto& second : cases) {
      auto part = std::make_unique<Part>("wheel");
      domain.Run("held = {} collectgarbage()", "reset.lua");
      first.push(keep, hand, part.get());
      second.push(keep, hand, part.get());
      EXPECT_TRUE(Eval<bool>(domain, "#held == 2 and rawequal(held[1], held[2])")) << first.name << ", " << second.name;
      EXPECT_EQ(Eval<std::string>(domain, "held[2].name"), "wheel") << first.name << ", " << second.name;
      part.reset();
      EXPECT_TRUE(Eval<bool>(domain, "IsNull(held[1])")) << first.name << ", " << second.name;
      EXPECT_EQ(lua_gettop(L), top) << first.name << ", " << second.name;
    }
  }
}

TEST_F(ObjectHandleTest, ADestroyedObjectCrossesAsNil) {
  Ref<Part> gone;
  {
    Part temporary("temporary");
    gone = Ref<Part>(&temporary);
  }
  Keep().Call(gone);
  EXPECT_TRUE(Eval<bool>(domain, "held[1] == nil"));
  EXPECT_TRUE(Eval<bool>(domain, "IsNull(held[1])"));
}

TEST_F(ObjectHandleTest, AHandleKeptPastDestructionReadsAsDestroyed) {
  // Held by a unique_ptr so that it can be destroyed while the script still keeps its handle.
  auto part = std::make_unique<Part>("wheel");
  Keep().Call(part.get());
  part.reset();

  // Lua's == never consults a userdata about nil, so the script asks IsNull.
  EXPECT_TRUE(Eval<bool>(domain, "IsNull(held[1])"));
  EXPECT_FALSE(Eval<bool>(domain, "held[1] == nil"));
  EXPECT_EQ(Eval<std::string>(domain, "tostring(held[1])"), "null");
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"\nreturn held[1].name", "use.lua:2: attempt to use a destroyed Test.Part"},
      {"\nreturn held[1]:GetName()", "use.lua:2: attempt to use a destroyed Test.Part"},
      {"\nheld[1].name = 'x'", "use.lua:2: attempt to use a destroyed Test.Part"},
  };
  for (const auto& c : cases) {
    try {
      domain.Run(c.code, "use.lua");
      ADD_FAILURE() << "expected an error for " << c.code;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Passed back into C++ it is none.
  EXPECT_EQ(Eval<Part*>(domain, "held[1]"), nullptr);
  EXPECT_FALSE(Eval<Ref<Object>>(domain, "held[1]"));
}

TEST(ObjectHandle, IsNullTellsOtherValuesApart) {
  ScriptDomain domain;
  EXPECT_TRUE(Eval<bool>(domain, "IsNull(nil)"));
  // A missing argument counts as nil.
  EXPECT_TRUE(Eval<bool>(domain, "IsNull()"));
  // Values that look empty, such as 0, false or '', are not null, nor is a Vector2, which is
  // userdata but no object handle.
  for (const char* value : {"0", "false", "''", "{}", "Engine.Vector2(1, 2)", "print"}) {
    EXPECT_FALSE(Eval<bool>(domain, "IsNull(" + std::string(value) + ")")) << value;
  }
}
