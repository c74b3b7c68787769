#pragma once

#include <lua.hpp>

#include <string>

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptValue.h"

namespace Engine {

// One protected call of a Lua function: push the typed arguments, invoke, read the results.
// The stack goes back to where it was when the context ends. A script error becomes a
// ScriptError carrying the script's message, location and traceback.
class InvocationContext {
 public:
  // Pushes the function; throws when it is none or its domain is closed.
  explicit InvocationContext(const LuaValue& function);
  ~InvocationContext() { lua_settop(L_, base_); }
  InvocationContext(const InvocationContext&) = delete;
  InvocationContext& operator=(const InvocationContext&) = delete;

  template <class T>
  InvocationContext& Push(const T& value) {
    if (!lua_checkstack(L_, 4)) throw ScriptError("Lua stack overflow");
    ScriptValue<std::decay_t<T>>::Push(L_, value);
    return *this;
  }
  InvocationContext& Push(const char* value) {
    ScriptValue<const char*>::Push(L_, value);
    return *this;
  }

  // Calls with the pushed arguments; results: how many to keep, or LUA_MULTRET for all.
  void Invoke(int results = LUA_MULTRET) {
    int arguments = lua_gettop(L_) - base_ - 2;
    int status = lua_pcall(L_, arguments, results, base_ + 1);
    if (status != LUA_OK) ThrowError(status);
  }

  int ResultCount() const { return lua_gettop(L_) - base_ - 1; }
  // Result i (0 first); nil past the last one.
  template <class T>
  T Result(int i) const {
    int index = base_ + 2 + i;
    if (i >= ResultCount()) {
      lua_pushnil(L_);
      index = lua_gettop(L_);
    }
    try {
      return ScriptValue<T>::Read(L_, index);
    } catch (const ScriptTypeError& e) {
      throw ScriptTypeError("result #" + std::to_string(i + 1) + ": " + e.what());
    }
  }

  lua_State* State() const { return L_; }

  // The message handler of every protected call: keeps the message, the location of the
  // failing Lua frame and a traceback.
  static int MessageHandler(lua_State* L);
  // Throws the error that a protected call with MessageHandler left on top of the stack.
  [[noreturn]] static void ThrowError(lua_State* L, int status);

 private:
  [[noreturn]] void ThrowError(int status);

  lua_State* L_;
  int base_;
};

}  // namespace Engine
