#include <gtest/gtest.h>

#include <lua.hpp>

#include <stdexcept>

#include "engine/script/LuaStackGuard.h"

using namespace Engine;

namespace {
// A bare state with two values below every guard, so "restored" cannot mean "emptied".
class LuaStackGuardTest : public testing::Test {
 protected:
  void SetUp() override { ResetBelow(); }
  void TearDown() override { lua_close(L); }

  void ResetBelow() {
    lua_settop(L, 0);
    lua_pushliteral(L, "below");
    lua_pushinteger(L, 7);
  }

  static void Push(lua_State* L, int count) {
    for (int i = 0; i < count; ++i) lua_pushinteger(L, 100 + i);
  }

  lua_State* L = luaL_newstate();
  static constexpr int kBelow = 2;
};

struct ExitCase {
  const char* name;
  int pushed;
  int kept;
  bool throws;
  int expectedTop;
};
}  // namespace

TEST_F(LuaStackGuardTest, RestoresTheTopOnReturnAndOnThrow) {
  const ExitCase cases[] = {
      {"return after pushes", 3, 0, false, kBelow},
      {"throw after pushes", 3, 0, true, kBelow},
      {"return keeping a result", 1, 1, false, kBelow + 1},
      {"return keeping the lowest of two", 2, 1, false, kBelow + 1},
      {"throw drops the kept result", 1, 1, true, kBelow},
      {"return after nothing", 0, 0, false, kBelow},
  };
  for (const ExitCase& c : cases) {
    try {
      LuaStackGuard guard(L);
      Push(L, c.pushed);
      guard.Keep(c.kept);
      if (c.throws) throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(lua_gettop(L), c.expectedTop) << c.name;
    // What was below the guard is untouched.
    EXPECT_STREQ(lua_tostring(L, 1), "below") << c.name;
    EXPECT_EQ(lua_tointeger(L, 2), 7) << c.name;
    if (c.expectedTop > kBelow) {
      EXPECT_EQ(lua_tointeger(L, kBelow + 1), 100) << c.name;
    }
    ResetBelow();
  }
}

TEST_F(LuaStackGuardTest, BalancedMeansTheStartingHeightPlusTheKeptValues) {
  struct Case {
    const char* name;
    int pushed;
    int popped;
    int kept;
    bool balanced;
  };
  const Case cases[] = {
      {"untouched", 0, 0, 0, true},
      {"pushed and popped", 2, 2, 0, true},
      {"a value left over", 2, 1, 0, false},
      {"popped below the start", 0, 1, 0, false},
      {"the kept result left", 1, 0, 1, true},
      {"the kept result missing", 0, 0, 1, false},
  };
  // A guard without the check ends without complaint either way.
  for (const Case& c : cases) {
    {
      LuaStackGuard guard(L);
      Push(L, c.pushed);
      lua_pop(L, c.popped);
      guard.Keep(c.kept);
      EXPECT_EQ(guard.IsBalanced(), c.balanced) << c.name;
    }
    ResetBelow();
  }
}

TEST_F(LuaStackGuardTest, ABalancedScopeThatLeavesAValueFailsInDebugBuildsAndIsRestoredInOthers) {
  // Death in a debug build; in a release build the scope runs here and the guard restores the top.
  EXPECT_DEBUG_DEATH(
      {
        LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
        lua_pushnil(L);
      },
      "not balanced");
  EXPECT_EQ(lua_gettop(L), kBelow);

  // A throw is not a bug of the scope: it unwinds without the check.
  EXPECT_THROW(
      {
        LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
        lua_pushnil(L);
        throw std::runtime_error("unwind");
      },
      std::runtime_error);
  EXPECT_EQ(lua_gettop(L), kBelow);

  {
    LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
    lua_pushnil(L);
    guard.Keep(1);
  }
  EXPECT_EQ(lua_gettop(L), kBelow + 1);
}
