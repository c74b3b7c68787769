/*
 * Records stack height and exception count on entry, then picks the height to restore on exit.
 */
#include "engine/script/LuaStackGuard.h"

#include <cassert>
#include <exception>

namespace Engine {

LuaStackGuard::LuaStackGuard(lua_State* L, Check check)
    : L_(L), top_(lua_gettop(L)), check_(check), exceptions_(std::uncaught_exceptions()) {}

LuaStackGuard::~LuaStackGuard() {
  // A guard made during another exception's unwinding still sees a normal return.
  bool throwing = std::uncaught_exceptions() > exceptions_;
  assert((throwing || check_ != Check::Balanced || IsBalanced()) && "the Lua stack is not balanced");
  lua_settop(L_, throwing ? top_ : top_ + kept_);
}

}  // namespace Engine
