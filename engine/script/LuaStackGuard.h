#pragma once

#include <lua.hpp>

namespace Engine {

// Puts the Lua stack back to the height it had when the guard was made, whether the scope ends by
// a return or by a C++ exception, so no path out of a function can forget its pops.
//
// Lua is built as C here: a Lua error unwinds by longjmp and runs no destructor. Use a guard only
// where no Lua error can jump over it (C++ outside any Lua call, where an error ends in the panic
// handler), or where being skipped is harmless: the protected call that catches the error resets
// the stack itself, and the guard holds nothing else.
class LuaStackGuard {
 public:
  enum class Check {
    None,
    // The scope must end with the stack as it found it, plus the kept values: a return that
    // leaves anything else is a bug, asserted in debug builds. A throw is not checked.
    Balanced,
  };

  explicit LuaStackGuard(lua_State* L, Check check = Check::None);
  ~LuaStackGuard();
  LuaStackGuard(const LuaStackGuard&) = delete;
  LuaStackGuard& operator=(const LuaStackGuard&) = delete;

  // On a return, leaves the count values just above the starting height (the scope's results);
  // a throw removes them as well.
  void Keep(int count) { kept_ = count; }
  // Whether the stack holds what it held at the start plus the kept values.
  bool IsBalanced() const { return lua_gettop(L_) == top_ + kept_; }

 private:
  lua_State* L_;
  int top_;
  int kept_ = 0;
  Check check_;
  // Exceptions in flight at the start: more at the end means a throw is unwinding the scope.
  int exceptions_;
};

}  // namespace Engine
