#pragma once

#include <functional>

#include "engine/script/DelegateRegistry.h"
#include "engine/script/LuaValue.h"

namespace App {

// The comparison callback over script objects that sorting takes: negative, zero or positive.
struct ScriptComparison : std::function<int(Engine::LuaValue, Engine::LuaValue)> {
  using std::function<int(Engine::LuaValue, Engine::LuaValue)>::function;
};

}  // namespace App

template <>
struct Engine::ScriptValue<App::ScriptComparison> : Engine::ScriptCallbackValue<App::ScriptComparison> {};
