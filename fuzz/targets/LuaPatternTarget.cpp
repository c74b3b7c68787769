// The script's pattern functions next to the stock string library's: the input picks the
// function and its arguments; both must return the same values, or fail with the same error.
// Subjects and patterns are kept short, so that the stock matcher (which nothing stops) ends.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/script/LuaPatternLibrary.h"
#include "fuzz/FuzzSupport.h"

namespace {
// compare(name, subject, pattern, third, fourth) returns the stock outcome and the other one.
const char kCompare[] = R"lua(
local stock, mine = ...
local function describe(...)
  local values = table.pack(...)
  for i = 1, values.n do
    local v = values[i]
    values[i] = type(v) == "string" and ("%q"):format(v) or (math.type(v) or "") .. tostring(v)
  end
  return table.concat(values, ", ", 1, values.n)
end
local function run(library, name, ...)
  local f = library[name]
  local arguments = table.pack(...)
  local ok, text = pcall(function()
    if name ~= "gmatch" then return describe(f(table.unpack(arguments, 1, arguments.n))) end
    local it, iterations = f(table.unpack(arguments, 1, arguments.n)), {}
    for i = 1, 64 do
      local values = table.pack(it())
      if values[1] == nil then break end
      iterations[i] = describe(table.unpack(values, 1, values.n))
    end
    return table.concat(iterations, " | ")
  end)
  return (ok and "" or "error: ") .. tostring(text)
end
return function(...) return run(stock, ...), run(mine, ...) end
)lua";

constexpr size_t kMaxPattern = 16;
constexpr size_t kMaxSubject = 16;
const char* const kFunctions[] = {"find", "match", "gmatch", "gsub"};
const char* const kReplacements[] = {"<%0>", "%1-%2", "%%", "x%"};

lua_State* Open() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadbuffer(L, kCompare, sizeof kCompare - 1, "compare") != LUA_OK) std::abort();
  lua_getglobal(L, "string");
  lua_newtable(L);
  Engine::LuaPatternLibrary::Install(L);
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) std::abort();
  return L;  // [compare]
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lua_State* L = Open();
  if (size < 2) return 0;
  // Byte 0: the function (bits 0-1), plain find or a table replacement (bit 2), the start
  // position -4..3 or none (bits 3-6). Byte 1: the pattern's length. Then the pattern and the
  // subject.
  uint8_t choice = data[0];
  size_t patternSize = std::min<size_t>({data[1], kMaxPattern, size - 2});
  std::string_view pattern = Fuzz::Text(data + 2, patternSize);
  std::string_view subject = Fuzz::Text(data + 2 + patternSize, std::min(size - 2 - patternSize, kMaxSubject));
  const char* name = kFunctions[choice & 3];
  bool flag = choice & 4;
  int start = (choice >> 3) & 15;

  lua_pushvalue(L, 1);
  lua_pushstring(L, name);
  lua_pushlstring(L, subject.data(), subject.size());
  lua_pushlstring(L, pattern.data(), pattern.size());
  auto pushStart = [&] {
    if (start == 15) {
      lua_pushnil(L);
    } else {
      lua_pushinteger(L, start - 4);
    }
  };
  if (std::strcmp(name, "gsub") == 0) {
    if (flag) {
      lua_createtable(L, 0, 1);
      lua_pushliteral(L, "A");
      lua_setfield(L, -2, "a");
    } else {
      lua_pushstring(L, kReplacements[start & 3]);
    }
    pushStart();
  } else {
    pushStart();
    lua_pushboolean(L, flag);
  }
  if (lua_pcall(L, 5, 2, 0) != LUA_OK) std::abort();  // [compare, stock, mine]
  if (std::strcmp(lua_tostring(L, -2), lua_tostring(L, -1)) != 0) {
    std::fprintf(stderr, "stock: %s\nmine:  %s\n", lua_tostring(L, -2), lua_tostring(L, -1));
    std::abort();
  }
  lua_settop(L, 1);
  return 0;
}
