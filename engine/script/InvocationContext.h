#pragma once

#include <lua.hpp>

#include <cassert>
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
    // No function running on the thread: its stack holds only what the domain and C++ put there.
    lua_Debug running;
    ownHandler_ = lua_getstack(L_, 0, &running) != 0;
    if (ownHandler_) {
      base_ = lua_gettop(L_);
      lua_pushcfunction(L_, MessageHandler);  // [..., handler]
    }
    assert(ownHandler_ || lua_tocfunction(L_, kHandlerSlot) == MessageHandler);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, slot->ref);  // [..., (handler), function]
  }
  ~InvocationContext() {
    if (!settled_) lua_settop(L_, Base());
  }
  InvocationContext(const InvocationContext&) = delete;
  InvocationContext& operator=(const InvocationContext&) = delete;

  // A call without arguments that keeps nothing, as the per-frame notifications make: at the
  // base it needs no context, so nothing of one is kept in memory.
  [[gnu::always_inline]] static void Call(const LuaValue& function) {
    const LuaValue::Slot* slot = function.slot_.get();
    const ScriptLife* life = slot ? slot->life.get() : nullptr;
    lua_State* L = life ? life->state : nullptr;
    lua_Debug running;
    if (!L || lua_getstack(L, 0, &running) != 0) return CallWithContext(function);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot->ref);  // [..., function]
    int status = ProtectedCall(life->budget, L, 0, 0, kHandlerSlot);
    if (status != LUA_OK) ThrowError(L, status);
  }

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
    static_assert(!SharedOwned<T>, "an asset crosses into the script as its std::shared_ptr");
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
    if (results != 0) Base();  // found while the stack still shows it
    int status = ProtectedCall(budget_, L_, arguments_, results, ownHandler_ ? base_ + 1 : kHandlerSlot);
    invoked_ = true;
    // No handler of its own: nothing kept, or a failure once its error is taken, leaves the stack
    // at the base.
    if (status != LUA_OK) {
      settled_ = !ownHandler_;
      ThrowError(L_, status);
    }
    settled_ = results == 0 && !ownHandler_;
  }

  int ResultCount() { return lua_gettop(L_) - Function() + 1; }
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
    Base();
    if (arguments_ + 6 > reserved_) {
      if (!lua_checkstack(L_, 16)) throw ScriptError("Lua stack overflow");
      reserved_ = arguments_ + 16;
    }
  }
  // The top of the stack below the context. A call at the base that keeps nothing never needs
  // it, so it is read only when asked for: before the call the function and the arguments sit
  // on it, after a call that kept nothing the stack is back at it.
  int Base() {
    if (base_ == kUnknown) base_ = lua_gettop(L_) - (invoked_ ? 0 : 1 + arguments_);
    return base_;
  }
  // lua_pcall inside the time limit's entry mark. No Entry object: lua_pcall returns, it never
  // throws, and the path stays inline.
  [[gnu::always_inline]] static int ProtectedCall(ScriptBudget* budget, lua_State* L, int arguments, int results,
                                                  int handler) {
    lua_State* previous = budget->Enter(L);
    int status = lua_pcall(L, arguments, results, handler);
    budget->Leave(L, previous);
    return status;
  }
  // Where the function sits, and its results after the call.
  int Function() { return Base() + 1 + ownHandler_; }
  [[noreturn]] static void ThrowUnusable(bool closed);
  // Call's way for a closed domain or a call from inside a C function.
  [[gnu::noinline]] static void CallWithContext(const LuaValue& function);

  lua_State* L_;
  ScriptBudget* budget_;
  static constexpr int kUnknown = -1;
  int base_ = kUnknown;
  int arguments_ = 0;
  bool ownHandler_;
  bool invoked_ = false;
  bool settled_ = false;
  int reserved_ = kFreeSlots;
};

}  // namespace Engine
