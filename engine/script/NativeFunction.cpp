/*
 * Runs C++ callables as Lua closures: Push stores a shared_ptr in a userdata that becomes the
 * closure's upvalue, and Trampoline fetches it on each call. CallGuarded has Dispatch pick the
 * body by argument count and turns a C++ exception into a message on the Lua stack, returning -1.
 * Only then does Trampoline raise the error, because lua_error leaves by longjmp and would skip
 * C++ destructors.
 */
#include "engine/script/NativeFunction.h"

#include <new>

#include "engine/script/ScriptBudget.h"

namespace Engine {

namespace {
using Holder = std::shared_ptr<NativeFunction>;

int DestroyHolder(lua_State* L) {
  // Lua owns and frees the userdata's memory, so only the destructor runs here, dropping the
  // closure's share of the function.
  static_cast<Holder*>(lua_touserdata(L, 1))->~Holder();
  return 0;
}

const char kHolderMeta[] = "Engine.NativeFunction";

// The innermost frame below the running function that is at a line of Lua code.
bool FindScriptFrame(lua_State* L, lua_Debug& ar) {
  // Level 0 is the running function itself; C functions report currentline -1 and are passed over.
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) return true;
  }
  return false;
}
}  // namespace

void NativeFunction::AddOverload(int arity, Body body) {
  if (HasOverload(arity)) {
    throw ScriptError("'" + name_ + "' already has an overload taking " + std::to_string(arity) + " arguments");
  }
  overloads_.push_back({arity, std::move(body)});
}

bool NativeFunction::HasOverload(int arity) const {
  for (const auto& o : overloads_) {
    if (o.arity == arity) return true;
  }
  return false;
}

void NativeFunction::Push(lua_State* L, std::shared_ptr<NativeFunction> function) {
  void* memory = lua_newuserdatauv(L, sizeof(Holder), 0);
  new (memory) Holder(std::move(function));
  // True only the first time in a Lua state; later calls push the existing metatable, already
  // filled in.
  if (luaL_newmetatable(L, kHolderMeta)) {
    lua_pushcfunction(L, DestroyHolder);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "locked");
    lua_setfield(L, -2, "__metatable");
  }
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, Trampoline, 1);
}

void NativeFunction::PushWhere(lua_State* L) {
  lua_Debug ar;
  if (FindScriptFrame(L, ar)) {
    lua_pushfstring(L, "%s:%d", ar.short_src, ar.currentline);
  } else {
    lua_pushliteral(L, "");
  }
}

std::string NativeFunction::Where(lua_State* L) {
  lua_Debug ar;
  if (!FindScriptFrame(L, ar)) return {};
  return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
}

int NativeFunction::Trampoline(lua_State* L) {
  // A reference, not a copy: lua_error would jump over a local shared_ptr's destructor and leak
  // its count.
  const auto& function = *static_cast<Holder*>(lua_touserdata(L, lua_upvalueindex(1)));
  ScriptBudget::NativeCall call = ScriptBudget::BeginNative(L);
  int results = function->CallGuarded(L);
  // Every C++ frame of the call is gone here, so the jump skips no destructor.
  if (ScriptBudget::EndNative(call)) {
    // Lua's own text for it, interned already, so raising it takes no memory.
    lua_pushliteral(L, "not enough memory");
    return lua_error(L);
  }
  if (results < 0) return lua_error(L);
  return results;
}

int NativeFunction::CallGuarded(lua_State* L) const noexcept {
  std::string message;
  bool located = false;
  try {
    return Dispatch(L);
  } catch (const ScriptArgumentError& e) {
    message = ArgumentMessage(e);
  } catch (const ScriptError& e) {
    message = e.what();
    located = !e.Location().empty();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown C++ error in '" + name_ + "'";
  }
  if (located) {
    lua_pushlstring(L, message.data(), message.size());
  } else {
    PushWhere(L);
    bool hasWhere = lua_rawlen(L, -1) > 0;
    if (hasWhere) lua_pushliteral(L, ": ");
    lua_pushlstring(L, message.data(), message.size());
    // With a place, three pieces are joined, as in "a.lua:12: message"; without one, PushWhere's
    // empty string still counts, so two.
    lua_concat(L, hasWhere ? 3 : 2);
  }
  return -1;
}

int NativeFunction::Dispatch(lua_State* L) const {
  // A lone overload runs whatever the argument count, which leaves missing or extra arguments to
  // its body.
  if (overloads_.size() == 1) return overloads_.front().body(L);
  int given = lua_gettop(L);
  for (const auto& o : overloads_) {
    if (o.arity == given) return o.body(L);
  }
  // Arity includes a method's receiver but the message does not: obj:f(1, 2) gives 3 and shows 2.
  int shown = kind_ == Kind::Method ? given - 1 : given;
  throw ScriptError("no overload of '" + name_ + "' takes " + std::to_string(shown) + " arguments");
}

std::string NativeFunction::ArgumentMessage(const ScriptArgumentError& e) const {
  int index = e.Index();
  switch (kind_) {
    // Index 1 is the receiver, so Lua index 3 is reported as argument #2.
    case Kind::Method:
      if (index == 1) return "calling '" + name_ + "' on bad self (" + e.what() + ")";
      return "bad argument #" + std::to_string(index - 1) + " to '" + name_ + "' (" + e.what() + ")";
    case Kind::Getter:
      return "cannot read '" + name_ + "' (" + e.what() + ")";
    case Kind::Setter:
      if (index == 1) return "cannot set '" + name_ + "' on a bad receiver (" + e.what() + ")";
      return "bad value for '" + name_ + "' (" + e.what() + ")";
    case Kind::Function:
      break;
  }
  return "bad argument #" + std::to_string(index) + " to '" + name_ + "' (" + e.what() + ")";
}

}  // namespace Engine
