#pragma once

#include <lua.hpp>

namespace Engine {

// string.find, string.match, string.gmatch and string.gsub with Lua 5.4's arguments, results
// and errors, matched by LuaPatternMatcher: a pattern that backtracks for ever is stopped by
// the script's time limit like a loop is (the stock ones are C code no hook reaches).
class LuaPatternLibrary {
 public:
  // Sets the four functions in the table on top of the stack (the string library, which is
  // also what strings index through their metatable). Leaves the stack as it was.
  static void Install(lua_State* L);
};

}  // namespace Engine
