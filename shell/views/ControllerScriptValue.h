#pragma once

#include <memory>
#include <new>

#include "engine/script/BindingRegistry.h"
#include "engine/script/ScriptValue.h"
#include "shell/views/Controller.h"

namespace Engine {

// Controllers cross as shared handles (the script changes the view's own controller); none
// crosses as nil.
template <>
struct ScriptValue<std::shared_ptr<Vestan::Support::Controller>> {
  using Handle = std::shared_ptr<Vestan::Support::Controller>;
  static void Push(lua_State* L, const Handle& value) {
    if (!value) {
      lua_pushnil(L);
      return;
    }
    const ClassBinding& cls = BindingRegistry::ValueBinding(L, typeid(Handle));
    new (lua_newuserdatauv(L, sizeof(Handle), 0)) Handle(value);
    BindingRegistry::SetValueMetatable(L, cls);
  }
  static Handle Read(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return nullptr;
    return *static_cast<Handle*>(BindingRegistry::ValueAt(L, index, typeid(Handle)));
  }
};

}  // namespace Engine
