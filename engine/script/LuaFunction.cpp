/*
 * Takes a function from the Lua stack, holding it by registry reference and keeping its address
 * for comparison.
 */
#include "engine/script/LuaFunction.h"

namespace Engine {

LuaFunction::LuaFunction(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  if (lua_type(L, index) != LUA_TFUNCTION) {
    throw ScriptTypeError(std::string("function expected, got ") + BindingRegistry::TypeNameAt(L, index));
  }
  value_ = LuaValue(L, index);
  identity_ = lua_topointer(L, index);
}

}  // namespace Engine
