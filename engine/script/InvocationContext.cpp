#include "engine/script/InvocationContext.h"

#include "engine/core/Log.h"
#include "engine/script/NativeFunction.h"

namespace Engine {

void InvocationContext::ThrowUnusable(bool closed) {
  throw ScriptError(closed ? "cannot call into a closed script domain" : "cannot call none");
}

void InvocationContext::CallWithContext(const LuaValue& function) {
  InvocationContext context(function);
  context.Invoke(0);
}

int InvocationContext::MessageHandler(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    // The error object's __tostring is script code: it runs protected, inside the entry's time
    // budget, so whatever it does (fail, loop, return no text) the handler still returns.
    bool named = false;
    if (luaL_getmetafield(L, 1, "__tostring") != LUA_TNIL) {
      lua_pushvalue(L, 1);
      named = lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING;
    }
    if (named) {
      lua_replace(L, 1);
    } else {
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  lua_settop(L, 1);
  lua_createtable(L, 0, 3);
  lua_pushvalue(L, 1);
  lua_setfield(L, -2, "message");
  NativeFunction::PushWhere(L);
  lua_setfield(L, -2, "location");
  luaL_traceback(L, L, nullptr, 1);
  lua_setfield(L, -2, "traceback");
  return 1;
}

void InvocationContext::ThrowError(lua_State* L, int status) {
  std::string message, location, traceback;
  auto field = [&](const char* name) {
    lua_getfield(L, -1, name);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // A script picks its error texts: what reaches C++ (logs, OnGlobalException) is bounded.
    std::string value = text ? Log::Cut(std::string_view(text, size)) : std::string();
    lua_pop(L, 1);
    return value;
  };
  if (lua_type(L, -1) == LUA_TTABLE) {
    message = field("message");
    location = field("location");
    traceback = field("traceback");
  } else if (const char* text = lua_tostring(L, -1)) {
    message = Log::Cut(text);  // memory errors and errors in the handler skip it
  } else {
    message = status == LUA_ERRMEM ? "not enough memory" : "unknown script error";
  }
  lua_pop(L, 1);
  throw ScriptError::FromScript(message, location, std::move(traceback));
}

}  // namespace Engine
