/*
 * Converts script values to JSON and back by recursing over the value on either side. On the way
 * out a Writer made for the one conversion reads the Lua value from the stack, keeping the path it
 * stands at for error texts and the tables it is inside to spot cycles. On the way in PushValue
 * builds the value on top of the stack. Stringify and Parse add the text form around these two and
 * turn the JSON library's exceptions into ScriptError.
 */
#include "engine/script/ScriptJson.h"

#include <cmath>
#include <unordered_set>

#include "engine/script/BindingRegistry.h"
#include "engine/script/LuaStackGuard.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"

namespace Engine {

namespace {
// Deeper nesting than this is refused rather than risking the C stack.
constexpr int kMaxDepth = 512;

// Serves a single conversion: a throw leaves path_ and open_ as they stood at the failure, so a
// Writer cannot be used again after one.
class Writer {
 public:
  explicit Writer(lua_State* L) : L_(L) {}

  nlohmann::json Value(int index, int depth) {
    // Made absolute because Table pushes keys and values while still reading through this index;
    // the -1 it passes for a child would soon name another slot.
    index = lua_absindex(L_, index);
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
      case LUA_TNONE:
        return nullptr;
      case LUA_TBOOLEAN:
        return static_cast<bool>(lua_toboolean(L_, index));
      case LUA_TNUMBER: {
        // Tells Lua's two number subtypes apart, so 3 is written as 3 and 3.0 as 3.0.
        if (lua_isinteger(L_, index)) return static_cast<int64_t>(lua_tointeger(L_, index));
        double number = lua_tonumber(L_, index);
        if (!std::isfinite(number)) Fail("NaN and infinite numbers cannot be written as JSON");
        return number;
      }
      case LUA_TSTRING: {
        size_t size = 0;
        const char* text = lua_tolstring(L_, index, &size);
        return std::string(text, size);
      }
      case LUA_TTABLE:
        return Table(index, depth);
      default:
        Fail(BindingRegistry::TypeNameAt(L_, index) + " values cannot be written as JSON");
    }
  }

 private:
  nlohmann::json Table(int index, int depth) {
    if (depth >= kMaxDepth) Fail("tables nest deeper than " + std::to_string(kMaxDepth) + " levels");
    const void* identity = lua_topointer(L_, index);
    // Holds just the tables between the root and here, as each is erased once written. A table
    // reached through two siblings is therefore written twice; one that contains itself is
    // refused.
    if (!open_.insert(identity).second) Fail("the table refers to itself (a cycle)");
    if (!lua_checkstack(L_, 4)) Fail("Lua stack overflow");

    // A first pass over the keys decides between array and object, since lua_next gives them in no
    // set order.
    size_t count = 0;
    lua_Integer maxKey = 0;
    bool sequence = true;
    lua_pushnil(L_);
    while (lua_next(L_, index)) {
      // Drops the value but leaves the key, which lua_next needs for its next step; -1 below is
      // the key.
      lua_pop(L_, 1);
      ++count;
      if (sequence && lua_isinteger(L_, -1) && lua_tointeger(L_, -1) >= 1) {
        maxKey = std::max(maxKey, lua_tointeger(L_, -1));
      } else {
        sequence = false;
      }
    }
    // A few holes (nil inside a list) keep it a list.
    sequence = sequence && count > 0 && static_cast<size_t>(maxKey) <= 2 * count;

    // Keys 1, 2, 4 give count 3 and maxKey 4, within 2 * 3, so an array of four with null in third
    // place. Keys 1 and 5 give 5 against a bound of 4, so an object with members "1" and "5".
    nlohmann::json out = sequence ? nlohmann::json::array() : nlohmann::json::object();
    if (sequence) {
      for (lua_Integer i = 1; i <= maxKey; ++i) {
        // The path grows by this step and is cut back to the mark after the child, so siblings
        // start from the same prefix. Indices in it count from 1, as in Lua.
        size_t mark = path_.size();
        path_ += "[" + std::to_string(i) + "]";
        // A hole pushes nil, which Value turns into null.
        lua_rawgeti(L_, index, i);
        out.push_back(Value(-1, depth + 1));
        lua_pop(L_, 1);
        path_.resize(mark);
      }
    } else {
      lua_pushnil(L_);
      while (lua_next(L_, index)) {
        std::string key = Key(-2);
        size_t mark = path_.size();
        path_ += "." + key;
        out[key] = Value(-1, depth + 1);
        path_.resize(mark);
        lua_pop(L_, 1);
      }
    }
    open_.erase(identity);
    return out;
  }

  // Never converts the key in place: that would break lua_next.
  std::string Key(int index) {
    if (lua_type(L_, index) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L_, index, &size);
      return std::string(text, size);
    }
    if (lua_isinteger(L_, index)) return std::to_string(lua_tointeger(L_, index));
    Fail(BindingRegistry::TypeNameAt(L_, index) + " table keys cannot be written as JSON");
  }

  // Being noreturn lets Value and Key end in a call to it without returning a value.
  [[noreturn]] void Fail(const std::string& reason) { throw ScriptError(reason + " (at " + path_ + ")"); }

  lua_State* L_;
  std::string path_ = "$";
  std::unordered_set<const void*> open_;
};

// Leaves exactly one new value on the stack when it returns. A throw from a nested level leaves
// half-built tables there, which is why the caller holds a stack guard.
void PushValue(lua_State* L, const nlohmann::json& value, int depth) {
  if (depth >= kMaxDepth) throw ScriptError("JSON nests deeper than " + std::to_string(kMaxDepth) + " levels");
  if (!lua_checkstack(L, 4)) throw ScriptError("Lua stack overflow");
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      lua_pushnil(L);
      return;
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, value.get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      lua_pushinteger(L, value.get<int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned: {
      auto number = value.get<uint64_t>();
      // Lua integers are signed: with 64 bits, 9223372036854775807 still fits, while one more
      // would wrap to a negative number and so becomes a float, which may round.
      if (number <= static_cast<uint64_t>(LUA_MAXINTEGER)) {
        lua_pushinteger(L, static_cast<lua_Integer>(number));
      } else {
        lua_pushnumber(L, static_cast<lua_Number>(number));
      }
      return;
    }
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(L, value.get<double>());
      return;
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
    case nlohmann::json::value_t::array: {
      lua_createtable(L, static_cast<int>(value.size()), 0);
      lua_Integer i = 0;
      for (const auto& item : value) {
        ++i;
        // The position has already advanced, so [1,null,3] fills slots 1 and 3 and is written back
        // as the same array. A null at the end leaves no trace: [1,null] comes back as [1].
        if (item.is_null()) continue;
        PushValue(L, item, depth + 1);
        lua_rawseti(L, -2, i);
      }
      return;
    }
    case nlohmann::json::value_t::object: {
      lua_createtable(L, 0, static_cast<int>(value.size()));
      for (const auto& [key, item] : value.items()) {
        if (item.is_null()) continue;
        lua_pushlstring(L, key.data(), key.size());
        PushValue(L, item, depth + 1);
        lua_rawset(L, -3);
      }
      return;
    }
    case nlohmann::json::value_t::binary:
      break;
  }
  throw ScriptError("binary JSON values have no script form");
}
}  // namespace

// These also run inside bound calls, where a Lua error (out of memory) may jump over the guard;
// that is harmless, as the protected call catching it resets the stack.

nlohmann::json ScriptJson::ToJson(lua_State* L, int index) {
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  return Writer(L).Value(index, 0);
}

void ScriptJson::Push(lua_State* L, const nlohmann::json& value) {
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  PushValue(L, value, 0);
  guard.Keep(1);
}

std::string ScriptJson::Stringify(lua_State* L, int index, int indent) {
  try {
    return ToJson(L, index).dump(indent);
  } catch (const nlohmann::json::exception& e) {
    // Lua strings are bytes; JSON text must be UTF-8.
    throw ScriptError(std::string("cannot write JSON: ") + e.what());
  }
}

std::string ScriptJson::Stringify(const LuaValue& value, int indent) {
  lua_State* L = value.State();
  if (!L) return "null";
  LuaStackGuard guard(L);
  value.Push(L);
  return Stringify(L, -1, indent);
}

LuaValue ScriptJson::Parse(ScriptDomain& domain, std::string_view text) {
  if (!domain.IsOpen()) throw ScriptError("the script domain is closed");
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw ScriptError(std::string("invalid JSON: ") + e.what());
  }
  lua_State* L = domain.State();
  Push(L, value);
  // Takes hold of the value while it is still on the stack, so it must come before the pop.
  LuaValue result(L, -1);
  lua_pop(L, 1);
  return result;
}

}  // namespace Engine
