#pragma once

#include <string>

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"

namespace Testing {

// Runs "return <expression>" in the domain and reads the result as T.
template <class T>
T Eval(Engine::ScriptDomain& domain, const std::string& expression) {
  return domain.Run("return " + expression, "eval").As<T>();
}

}  // namespace Testing
