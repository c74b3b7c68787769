#include "engine/script/ScriptSandbox.h"

#include <string_view>

#include "engine/core/Log.h"

namespace Engine {

namespace {
// load(chunk [, chunkname [, mode [, env]]]) with the mode forced to source text.
// Upvalue: the library's load.
int TextLoad(lua_State* L) {
  if (lua_gettop(L) < 3) lua_settop(L, 3);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// print(...) writes one information line to the engine log.
int LogPrint(lua_State* L) {
  int n = lua_gettop(L);
  luaL_Buffer line;
  luaL_buffinit(L, &line);
  for (int i = 1; i <= n; ++i) {
    luaL_tolstring(L, i, nullptr);
    if (i > 1) luaL_addchar(&line, '\t');
    luaL_addvalue(&line);
  }
  luaL_pushresult(&line);
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  Log::Info(std::string_view(text, size));
  return 0;
}

void OpenLibrary(lua_State* L, lua_CFunction open) {
  lua_pushcfunction(L, open);
  lua_call(L, 0, 1);
}

// Replaces the global `name` with a table of only the listed fields of the library.
void OpenPart(lua_State* L, const char* name, lua_CFunction open, std::initializer_list<const char*> keep) {
  OpenLibrary(L, open);
  lua_createtable(L, 0, static_cast<int>(keep.size()));
  for (const char* field : keep) {
    lua_getfield(L, -2, field);
    lua_setfield(L, -2, field);
  }
  lua_setglobal(L, name);
  lua_pop(L, 1);
}
}  // namespace

void ScriptSandbox::Open(lua_State* L) {
  // luaopen_* leave their table on the stack; called directly, they stay out of package.loaded.
  OpenLibrary(L, luaopen_base);
  lua_pop(L, 1);
  const struct {
    const char* name;
    lua_CFunction open;
  } libraries[] = {{LUA_STRLIBNAME, luaopen_string},
                   {LUA_TABLIBNAME, luaopen_table},
                   {LUA_MATHLIBNAME, luaopen_math},
                   {LUA_UTF8LIBNAME, luaopen_utf8},
                   {LUA_COLIBNAME, luaopen_coroutine}};
  for (const auto& library : libraries) {
    OpenLibrary(L, library.open);
    lua_setglobal(L, library.name);
  }
  OpenPart(L, LUA_OSLIBNAME, luaopen_os, {"time", "clock", "date"});
  OpenPart(L, LUA_DBLIBNAME, luaopen_debug, {"traceback"});

  for (const char* removed : {"dofile", "loadfile", "require"}) {
    lua_pushnil(L);
    lua_setglobal(L, removed);
  }
  lua_getglobal(L, "load");
  lua_pushcclosure(L, TextLoad, 1);
  lua_setglobal(L, "load");
  lua_pushcfunction(L, LogPrint);
  lua_setglobal(L, "print");
}

}  // namespace Engine
