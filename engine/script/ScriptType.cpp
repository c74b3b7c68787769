/*
 * Finds a Lua function by name and parameter count, starting at the class table and climbing
 * through each metatable's __index. The search runs on the Lua stack: one slot holds the table
 * being looked at, and the stack returns to its starting height whether a match is found or not.
 */
#include "engine/script/ScriptType.h"

#include "engine/script/ScriptDomain.h"

namespace Engine {

namespace {
// Bases further up than this mean a loop in the chain.
constexpr int kMaxChain = 100;

// The '>' makes lua_getinfo pop the pushed copy, so the stack stays level. function(a, b, ...) has
// nparams 2 and matches counts 2 and 5 but not 1; the self of a colon declaration counts as a
// parameter.
bool Matches(lua_State* L, int index, int parameterCount) {
  if (lua_type(L, index) != LUA_TFUNCTION) return false;
  lua_Debug ar;
  lua_pushvalue(L, index);
  lua_getinfo(L, ">u", &ar);
  return ar.nparams == parameterCount || (ar.isvararg && ar.nparams <= parameterCount);
}
}  // namespace

ScriptMethod ScriptType::GetMethod(std::string_view name, int parameterCount) const {
  lua_State* L = table_.State();
  if (!L) return {};
  int base = lua_gettop(L);
  lua_checkstack(L, 8);
  table_.Push(L);
  for (int depth = 0;; ++depth) {
    if (depth == kMaxChain) {
      lua_settop(L, base);
      throw ScriptError("the __index chain of " + fullName_ + " is too long (a loop?) looking up '" +
                        std::string(name) + "'");
    }
    int level = lua_gettop(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, level);
    if (Matches(L, -1, parameterCount)) {
      ScriptMethod method(std::string(name), parameterCount, LuaFunction(L, -1));
      lua_settop(L, base);
      return method;
    }
    // A function with another parameter count does not end the search: a table further up may
    // still match.
    lua_pop(L, 1);
    // On to what the metatable's __index leads to.
    if (!lua_getmetatable(L, level)) break;
    lua_pushliteral(L, "__index");
    int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    if (type == LUA_TTABLE) {
      // Overwrites the searched table in its slot, so the stack does not grow with the chain.
      lua_replace(L, level);
      continue;
    }
    if (type == LUA_TFUNCTION) {
      // An __index function answers for everything above: ask it once, protected.
      lua_pushcfunction(L, InvocationContext::MessageHandler);
      lua_insert(L, -2);
      lua_pushvalue(L, level);
      lua_pushlstring(L, name.data(), name.size());
      int status;
      {
        ScriptBudget::Entry entry(ScriptDomain::From(L).Budget(), L);
        // -4 is the message handler, below the function and its two arguments.
        status = lua_pcall(L, 2, 1, -4);
      }
      if (status != LUA_OK) {
        try {
          InvocationContext::ThrowError(L, LUA_ERRRUN);
        } catch (...) {
          lua_settop(L, base);
          throw;
        }
      }
      ScriptMethod method;
      if (Matches(L, -1, parameterCount)) method = ScriptMethod(std::string(name), parameterCount, LuaFunction(L, -1));
      lua_settop(L, base);
      return method;
    }
    break;
  }
  lua_settop(L, base);
  return {};
}

}  // namespace Engine
