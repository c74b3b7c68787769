#pragma once

#include <string>

#include "engine/script/InvocationContext.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptError.h"

namespace Engine {

// A class-wide method of a loaded script type, found by name and parameter count. Its
// function is held in the registry, so a call does no lookup.
class ScriptMethod {
 public:
  ScriptMethod() = default;
  ScriptMethod(std::string name, int parameterCount, LuaFunction function)
      : name_(std::move(name)), parameterCount_(parameterCount), function_(std::move(function)) {}

  explicit operator bool() const { return !function_.IsNone(); }
  const std::string& Name() const { return name_; }
  int ParameterCount() const { return parameterCount_; }
  const LuaFunction& Function() const { return function_; }

  // Calls without a receiver; throws ScriptError when the script fails.
  template <class... A>
  [[gnu::always_inline]] void Invoke(const A&... args) const {
    if constexpr (sizeof...(A) == 0) {
      InvocationContext::Call(function_.Value());
    } else {
      InvocationContext context(function_.Value());
      (context.Push(args), ...);
      context.Invoke(0);
    }
  }
  // A context to push arguments to by hand and read results from.
  InvocationContext Begin() const { return InvocationContext(function_.Value()); }

 private:
  std::string name_;
  int parameterCount_ = 0;
  LuaFunction function_;
};

}  // namespace Engine
