#pragma once

#include <lua.hpp>

#include <string>

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptValue.h"

namespace Engine {

// One protected call of a Lua function: push the typed arguments, invoke, read the results.
// The stack goes back to where it was when the context ends. A script error becomes a
// ScriptError carrying the script's message, location and traceback, gathered by
// MessageHandler: the domain keeps it at the bottom of its stack (kHandlerSlot) for calls from
// C++, with the table of object handles above it; a call from inside a C function, whose frame
// starts with its own arguments, pushes the handler and looks handles up in the registry.
class InvocationContext {
 public:
  // Pushes the function; throws when it is none or its domain is closed.
  explicit InvocationContext(const LuaValue& function) {
    // Kept inline and lean: this is the path of every call into the script.
    const LuaValue::Slot* slot = function.slot_.get();
    const ScriptLife* life = slot ? slot->life.get() : nullptr;
    L_ = life ? life->state : nullptr;
    if (!L_) ThrowUnusable(slot != nullptr);
    budget_ = life->budget;
    base_ = lua_gettop(L_);
    ownHandler_ = lua_tocfunction(L_, kHandlerSlot) != MessageHandler;
    if (ownHandler_) lua_pushcfunction(L_, MessageHandler);  // [..., handler]
    lua_rawgeti(L_, LUA_REGISTRYINDEX, slot->ref);           // [..., (handler), function]
  }
  ~InvocationContext() {
    if (!settled_) lua_settop(L_, base_);
  }
  InvocationContext(const InvocationContext&) = delete;
  InvocationContext& operator=(const InvocationContext&) = delete;

  template <class T>
  InvocationContext& Push(const T& value) {
    Reserve();
    ScriptValue<std::decay_t<T>>::Push(L_, value);
    ++arguments_;
    return *this;
  }
  // An engine object at the domain's base takes its handle from the table kept there.
  // The formatter of this toolchain breaks requires clauses apart.
  // clang-format off
  template <class T>
    requires std::is_base_of_v<Object, T>
  InvocationContext& Push(T* value) {
    // clang-format on
    Reserve();
    auto* object = const_cast<std::remove_const_t<T>*>(value);
    if (ownHandler_) {
      BindingRegistry::PushObject(L_, object);
    } else {
      BindingRegistry::PushObject(L_, object, BindingRegistry::kHandlesSlot);
    }
    ++arguments_;
    return *this;
  }
  InvocationContext& Push(const char* value) {
    Reserve();
    ScriptValue<const char*>::Push(L_, value);
    ++arguments_;
    return *this;
  }

  // Calls with the pushed arguments; results: how many to keep, or LUA_MULTRET for all.
  [[gnu::always_inline]] void Invoke(int results = LUA_MULTRET) {
    // No Entry object: lua_pcall returns, it never throws, and the path stays inline.
    lua_State* previous = budget_->Enter(L_);
    int status = lua_pcall(L_, arguments_, results, ownHandler_ ? base_ + 1 : kHandlerSlot);
    budget_->Leave(L_, previous);
    if (status != LUA_OK) ThrowError(L_, status);
    // Nothing kept and no handler of its own: the stack is back at the base already.
    settled_ = results == 0 && !ownHandler_;
  }

  int ResultCount() const { return lua_gettop(L_) - Function() + 1; }
  // Result i (0 first); nil past the last one.
  template <class T>
  T Result(int i) {
    int index = Function() + i;
    if (i >= ResultCount()) {
      lua_pushnil(L_);
      index = lua_gettop(L_);
      settled_ = false;  // the nil goes when the context ends
    }
    try {
      return ScriptValue<T>::Read(L_, index);
    } catch (const ScriptTypeError& e) {
      throw ScriptTypeError("result #" + std::to_string(i + 1) + ": " + e.what());
    }
  }

  lua_State* State() const { return L_; }

  // Where a domain's stack holds MessageHandler while no script code runs.
  static constexpr int kHandlerSlot = 1;

  // The message handler of every protected call: keeps the message, the location of the
  // failing Lua frame and a traceback.
  static int MessageHandler(lua_State* L);
  // Throws the error that a protected call with MessageHandler left on top of the stack.
  [[noreturn]] static void ThrowError(lua_State* L, int status);

 private:
  // Lua promises LUA_MINSTACK free slots to the host and to each C function; a context uses
  // two, and each argument one plus a few while it is pushed. Past that it asks for more.
  static constexpr int kFreeSlots = 12;
  void Reserve() {
    if (arguments_ + 6 > reserved_) {
      if (!lua_checkstack(L_, 16)) throw ScriptError("Lua stack overflow");
      reserved_ = arguments_ + 16;
    }
  }
  // Where the function sits, and its results after the call.
  int Function() const { return base_ + 1 + ownHandler_; }
  [[noreturn]] static void ThrowUnusable(bool closed);

  lua_State* L_;
  ScriptBudget* budget_;
  int base_;
  int arguments_ = 0;
  bool ownHandler_;
  bool settled_ = false;
  int reserved_ = kFreeSlots;
};

}  // namespace Engine
