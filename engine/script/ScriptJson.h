#pragma once

#include <lua.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptValue.h"

namespace Engine {

class ScriptDomain;

// Script data as JSON and back. A table whose keys are the integers 1..n (a few holes
// allowed, written as null) is an array, any other table an object (the empty table is {}).
// Integers stay integers and other numbers floats; nil is null, and null reads as nil, so a
// null member of an object is simply absent. Metatables are not looked at.
class ScriptJson {
 public:
  // Throws ScriptError naming the place ("$.items[2].onClick") for functions, userdata,
  // threads, cycles, NaN or infinite numbers and keys that are neither strings nor integers.
  static nlohmann::json ToJson(lua_State* L, int index);
  static void Push(lua_State* L, const nlohmann::json& value);

  // JSON text of a held value ("null" for none); indent < 0 writes it on one line.
  static std::string Stringify(const LuaValue& value, int indent = -1);
  static std::string Stringify(lua_State* L, int index, int indent = -1);
  // The value of a JSON text; a bad text is a ScriptError giving the position.
  static LuaValue Parse(ScriptDomain& domain, std::string_view text);
};

template <>
struct ScriptValue<nlohmann::json> {
  static void Push(lua_State* L, const nlohmann::json& value) { ScriptJson::Push(L, value); }
  static nlohmann::json Read(lua_State* L, int index) { return ScriptJson::ToJson(L, index); }
};

}  // namespace Engine
