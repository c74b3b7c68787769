#pragma once

#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Object.h"
#include "engine/script/NativeFunction.h"

namespace Engine {

// The tables of a bound class: instance members (methods, property getters and setters),
// class-wide members (functions, property getters and setters), constructors and the
// metatable of its userdata. Members fall back on the same table of the base class;
// constructors and metamethods are the class's own.
enum class MemberTable { Members, Getters, Setters, Statics, StaticGetters, StaticSetters, Constructors, Meta, Count };

// One C++ class bound for the script under a full name ("Engine.Vector2", "Vestan.UI.View").
// Engine objects cross as weak handles, other classes as copies held by the userdata.
struct ClassBinding {
  std::string name;
  std::type_index type = typeid(void);
  bool isObject = false;
  const ClassBinding* base = nullptr;
  // Object bindings: whether a live object is of this class.
  bool (*isInstance)(Object*) = nullptr;
  // Registry references of the Lua tables.
  int tables[static_cast<int>(MemberTable::Count)] = {};
  int classTable = LUA_NOREF;
  // The C++ side of each bound function, to add overloads later.
  std::map<std::string, std::shared_ptr<NativeFunction>> natives[static_cast<int>(MemberTable::Count)];

  int Table(MemberTable t) const { return tables[static_cast<int>(t)]; }
  // Number of bases above this class.
  int Depth() const { return base ? base->Depth() + 1 : 0; }
};

}  // namespace Engine
