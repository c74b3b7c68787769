#pragma once

#include <lua.hpp>

#include <type_traits>

#include "engine/script/InvocationContext.h"
#include "engine/script/LuaValue.h"

namespace Engine {

// A Lua function held from C++ (reference counted, see LuaValue), callable with typed
// arguments. Two holders of the same function have the same Identity().
class LuaFunction {
 public:
  LuaFunction() = default;
  // Holds the function at index; nil gives none, anything else is a type error.
  LuaFunction(lua_State* L, int index);

  bool IsNone() const { return value_.IsNone(); }
  explicit operator bool() const { return !value_.IsNone(); }
  bool IsAlive() const { return value_.IsAlive(); }
  const LuaValue& Value() const { return value_; }
  // Stands for the function while it is held; usable as a key to find it again.
  const void* Identity() const { return identity_; }

  // Calls with the arguments and converts the first result to R (nothing for void).
  template <class R = void, class... A>
  R Call(const A&... args) const {
    InvocationContext context(value_);
    (context.Push(args), ...);
    if constexpr (std::is_void_v<R>) {
      context.Invoke(0);
    } else {
      context.Invoke(1);
      return context.Result<R>(0);
    }
  }

  friend bool operator==(const LuaFunction& a, const LuaFunction& b) { return a.identity_ == b.identity_; }

 private:
  LuaValue value_;
  const void* identity_ = nullptr;
};

template <>
struct ScriptValue<LuaFunction> {
  static void Push(lua_State* L, const LuaFunction& f) { f.Value().Push(L); }
  static LuaFunction Read(lua_State* L, int index) { return LuaFunction(L, index); }
};

}  // namespace Engine
