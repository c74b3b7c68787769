#include "engine/script/ScriptSandbox.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/script/LuaPatternLibrary.h"
#include "engine/script/ScriptBudget.h"
#include "engine/script/ScriptLog.h"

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

// setmetatable(table, metatable) refusing a finalizer: __gc runs whenever the collector does,
// also between calls into the script, where no time limit watches it. Lua marks a table for
// finalization only when its metatable has __gc as it is set, so a field added later is never
// run. Upvalue: the library's setmetatable.
int SetMetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, 2) != LUA_TNIL) return luaL_error(L, "finalizers (__gc) are not available to the script");
    lua_pop(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// The message handler of xpcall, called through this guard. The limit's error is raised from
// inside the count hook, and Lua runs the handler right there, where hooks are off: a looping
// handler would run unwatched. Past the limit the handler is not called and the error stays as
// it is. Upvalue: the script's handler.
int GuardedHandler(lua_State* L) {
  if (ScriptBudget::Overrun(L)) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

int AllResults(lua_State* L, int, lua_KContext) { return lua_gettop(L); }

// xpcall(f, handler, ...) with the handler guarded; f may still yield. Upvalue: the library's
// xpcall.
int GuardedXpcall(lua_State* L) {
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, GuardedHandler, 1);
  lua_replace(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, AllResults);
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
  ScriptLog::Write(LogLevel::Info, std::string_view(text, size));
  return 0;
}

// The coroutine library's resume, wrap and close, with the same results and errors, going
// through the budget so that a loop inside a coroutine is stopped like one outside.
int AuxResume(lua_State* L, lua_State* co, int arguments) {
  if (!lua_checkstack(co, arguments)) {
    lua_pushliteral(L, "too many arguments to resume");
    return -1;
  }
  lua_xmove(L, co, arguments);
  int results = 0;
  int status = ScriptBudget::Resume(L, co, arguments, &results);
  if (status != LUA_OK && status != LUA_YIELD) {
    lua_xmove(co, L, 1);
    return -1;
  }
  if (!lua_checkstack(L, results + 1)) {
    lua_pop(co, results);
    lua_pushliteral(L, "too many results to resume");
    return -1;
  }
  lua_xmove(co, L, results);
  return results;
}

lua_State* Coroutine(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argexpected(L, co, 1, "coroutine");
  return co;
}

int Resume(lua_State* L) {
  int results = AuxResume(L, Coroutine(L), lua_gettop(L) - 1);
  if (results < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(results + 1));
  return results + 1;
}

int Wrapped(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  int results = AuxResume(L, co, lua_gettop(L));
  if (results >= 0) return results;
  int status = lua_status(co);
  if (status != LUA_OK && status != LUA_YIELD && ScriptBudget::Closable(L, co)) {
    // An error inside the coroutine: close its to-be-closed variables.
    status = ScriptBudget::ResetThread(L, co);
    lua_xmove(co, L, 1);
  }
  if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int Wrap(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, Wrapped, 1);
  return 1;
}

int Close(lua_State* L) {
  lua_State* co = Coroutine(L);
  const char* busy = nullptr;
  lua_Debug frame;
  if (co == L) {
    busy = "running";
  } else if (lua_status(co) == LUA_OK && lua_getstack(co, 0, &frame)) {
    busy = "normal";
  }
  if (busy) return luaL_error(L, "cannot close a %s coroutine", busy);
  if (!ScriptBudget::Closable(L, co)) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "a coroutine stopped by the time limit is not closed: its __close handlers would run unwatched");
    return 2;
  }
  if (ScriptBudget::ResetThread(L, co) == LUA_OK) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  lua_xmove(co, L, 1);
  return 2;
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
  lua_getglobal(L, LUA_STRLIBNAME);
  LuaPatternLibrary::Install(L);
  lua_pop(L, 1);
  lua_getglobal(L, LUA_COLIBNAME);
  const luaL_Reg coroutines[] = {{"resume", Resume}, {"wrap", Wrap}, {"close", Close}, {nullptr, nullptr}};
  luaL_setfuncs(L, coroutines, 0);
  lua_pop(L, 1);
  OpenPart(L, LUA_OSLIBNAME, luaopen_os, {"time", "clock", "date"});
  OpenPart(L, LUA_DBLIBNAME, luaopen_debug, {"traceback"});

  for (const char* removed : {"dofile", "loadfile", "require"}) {
    lua_pushnil(L);
    lua_setglobal(L, removed);
  }
  lua_getglobal(L, "load");
  lua_pushcclosure(L, TextLoad, 1);
  lua_setglobal(L, "load");
  lua_getglobal(L, "xpcall");
  lua_pushcclosure(L, GuardedXpcall, 1);
  lua_setglobal(L, "xpcall");
  lua_getglobal(L, "setmetatable");
  lua_pushcclosure(L, SetMetatable, 1);
  lua_setglobal(L, "setmetatable");
  lua_pushcfunction(L, LogPrint);
  lua_setglobal(L, "print");
}

}  // namespace Engine
