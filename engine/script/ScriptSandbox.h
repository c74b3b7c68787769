#pragma once

#include <lua.hpp>

namespace Engine {

// The standard library a script domain offers: base (without dofile and loadfile, load only
// of source text, print into the engine log), string, table, math, utf8, coroutine, os.time,
// os.clock, os.date and debug.traceback. No io, no package loading, no precompiled chunks.
class ScriptSandbox {
 public:
  static void Open(lua_State* L);
};

}  // namespace Engine
