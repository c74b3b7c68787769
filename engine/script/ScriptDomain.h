#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/ScriptBudget.h"

namespace Engine {

class BindingRegistry;
class DelegateRegistry;
class LuaValue;
class ScriptType;

// What holders of script values keep of their domain: the state, null once it is closed, and
// the budget, so a call reaches it without going through the domain.
struct ScriptLife {
  lua_State* state = nullptr;
  ScriptBudget* budget = nullptr;
};

// One Lua state with a sandboxed standard library, the types of the code images loaded into
// it, its bindings of engine members and its registry of callback shapes. Its memory and the
// time of each call into it are limited by its budget (ScriptBudget::Defaults at creation).
// The bottom of its stack holds the message handler of calls from C++ (InvocationContext) and
// the table of object handles (BindingRegistry::kHandlesSlot).
class ScriptDomain {
 public:
  ScriptDomain();
  ~ScriptDomain();
  ScriptDomain(const ScriptDomain&) = delete;
  ScriptDomain& operator=(const ScriptDomain&) = delete;

  // The domain made last and still open, or null.
  static ScriptDomain* Current();
  // "chunkname:line" of the script line running now in the current domain (the line of the
  // call into C++ that asks), or "" outside any call into the script.
  static std::string CurrentLocation();
  // The domain a state (or a coroutine of it) belongs to.
  static ScriptDomain& From(lua_State* L) { return **static_cast<ScriptDomain**>(lua_getextraspace(L)); }

  lua_State* State() const { return life_->state; }
  bool IsOpen() const { return life_->state != nullptr; }
  const std::shared_ptr<ScriptLife>& Life() const { return life_; }
  // Closes the state; held script values and callbacks go dead. Safe to call twice.
  void Close();

  // Runs a code image: Lua source text returning a table from full type names to class
  // tables, which join the domain's types. Precompiled chunks are refused.
  void LoadImage(std::string_view bytes, std::string_view name);
  // The loaded type of that full name, or none.
  ScriptType GetType(std::string_view fullName) const;
  std::vector<std::string> TypeNames() const;

  // Runs a Lua text chunk and returns its first result.
  LuaValue Run(std::string_view code, std::string_view chunkName);

  // The time limit of one call into the script, in seconds (0: none).
  void SetTimeLimit(double seconds) { budget_->SetTimeLimit(seconds); }
  // The memory cap of the whole domain, in bytes (0: none).
  void SetMemoryLimit(size_t bytes) { budget_->SetMemoryLimit(bytes); }
  ScriptBudget& Budget() { return *budget_; }

  BindingRegistry& Bindings() { return *bindings_; }
  DelegateRegistry& Delegates() { return *delegates_; }

 private:
  // Compiles source text onto the stack, or throws naming the chunk and the reason.
  void LoadText(std::string_view bytes, std::string_view name);

  // First, so it outlives the state it allocates for.
  std::unique_ptr<ScriptBudget> budget_;
  std::shared_ptr<ScriptLife> life_;
  std::unique_ptr<BindingRegistry> bindings_;
  std::unique_ptr<DelegateRegistry> delegates_;
  int typesRef_ = LUA_NOREF;
};

}  // namespace Engine
