#pragma once

#include <lua.hpp>

#include <memory>

#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptValue.h"

namespace Engine {

// A Lua value held from C++ through a registry reference. Copies share the reference, which
// is released when the last copy goes; once the domain is closed the value reads as nil.
class LuaValue {
 public:
  LuaValue() = default;
  // Holds the value at index; nil gives an empty value.
  LuaValue(lua_State* L, int index);

  bool IsNone() const { return !slot_; }
  explicit operator bool() const { return slot_ != nullptr; }
  // False once the domain is closed.
  bool IsAlive() const { return slot_ && slot_->life->state; }
  // LUA_TNIL when empty or dead, otherwise the value's Lua type.
  int Type() const;
  // The domain's state, or null when empty or dead.
  lua_State* State() const { return slot_ ? slot_->life->state : nullptr; }

  // Pushes the value, or nil when empty or dead, onto L (the domain's state or a thread of it).
  void Push(lua_State* L) const {
    if (IsAlive()) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    } else {
      lua_pushnil(L);
    }
  }

  // The value converted to T, as a bound call would read it (nil when empty or dead).
  template <class T>
  T As() const;

  // Same Lua value (raw equality); two empty values are equal.
  friend bool operator==(const LuaValue& a, const LuaValue& b);

 private:
  friend class InvocationContext;
  struct Slot {
    std::shared_ptr<ScriptLife> life;
    int ref = LUA_NOREF;
    ~Slot();
  };
  std::shared_ptr<Slot> slot_;
};

template <class T>
T LuaValue::As() const {
  lua_State* L = State();
  if (!L) {
    // Only types that take nil can be read from nothing.
    // The formatter of this toolchain breaks requires clauses apart.
    // clang-format off
    if constexpr (std::is_same_v<T, LuaValue> || requires { typename T::value_type; T{std::nullopt}; }) return T{};
    // clang-format on
    throw ScriptTypeError(ScriptTypeName::Of<T>() + " expected, got nil");
  }
  Push(L);
  try {
    T value = ScriptValue<T>::Read(L, -1);
    lua_pop(L, 1);
    return value;
  } catch (...) {
    lua_pop(L, 1);
    throw;
  }
}

template <>
struct ScriptValue<LuaValue> {
  static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
  static LuaValue Read(lua_State* L, int index) { return LuaValue(L, index); }
};

}  // namespace Engine
