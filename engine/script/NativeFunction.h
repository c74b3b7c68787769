#pragma once

#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/ScriptError.h"

namespace Engine {

// An argument that could not be read: which one (Lua stack index) and why.
class ScriptArgumentError : public ScriptError {
 public:
  ScriptArgumentError(int index, const std::string& reason) : ScriptError(reason), index_(index) {}
  int Index() const { return index_; }

 private:
  int index_;
};

// A C++ function callable from Lua, with overloads told apart by their argument count.
// C++ errors thrown by a body become Lua errors carrying the script's location; a body never
// calls Lua unprotected, so no Lua error jumps over its C++ frames.
class NativeFunction {
 public:
  using Body = std::function<int(lua_State*)>;
  // How argument errors are worded: methods count arguments after the receiver.
  enum class Kind { Function, Method, Getter, Setter };

  NativeFunction(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

  const std::string& Name() const { return name_; }
  // arity: the number of Lua arguments the body takes (the receiver included). A lone body is
  // called whatever the count; among overloads the count picks one.
  void AddOverload(int arity, Body body);
  bool HasOverload(int arity) const;

  // Pushes a Lua closure that keeps the function alive.
  static void Push(lua_State* L, std::shared_ptr<NativeFunction> function);
  // Pushes "chunkname:line" of the innermost running Lua code, or "" when there is none.
  static void PushWhere(lua_State* L);
  // The same as text, for C++ that names the script line it was called from.
  static std::string Where(lua_State* L);

 private:
  struct Overload {
    int arity;
    Body body;
  };
  static int Trampoline(lua_State* L);
  // Runs the body; on a C++ error pushes the Lua error message and returns -1.
  int CallGuarded(lua_State* L) const noexcept;
  int Dispatch(lua_State* L) const;
  std::string ArgumentMessage(const ScriptArgumentError& e) const;

  std::string name_;
  Kind kind_;
  std::vector<Overload> overloads_;
};

}  // namespace Engine
