#pragma once

#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"
#include "engine/script/NativeFunction.h"

namespace Engine {

// The tables of a bound class: instance members (methods, property getters and setters),
// class-wide members (functions, property getters and setters), constructors and the
// metatable of its userdata. Members fall back on the same table of the base class;
// constructors and metamethods are the class's own.
enum class MemberTable { Members, Getters, Setters, Statics, StaticGetters, StaticSetters, Constructors, Meta, Count };

// A type as a member's description names it: the C++ type (a bound class gives its script name)
// and a readable name for the rest ("int32", "string", "optional<float>", "void(string)").
struct ScriptTypeRef {
  std::type_index type = typeid(void);
  std::string name;
};

// What the script sees of one member, recorded as it is bound, for the API reference.
struct MemberDoc {
  enum class Kind { Constructor, Method, Property, Field, Event, Function, Setting, ClassEvent };
  Kind kind = Kind::Method;
  std::string name;
  std::vector<ScriptTypeRef> params;  // methods: after the receiver; events: the callback's arguments
  ScriptTypeRef result;               // properties and settings: their type
  bool writable = false;              // properties and settings
};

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
  // Every member in the order bound (an overload is a member of its own).
  std::vector<MemberDoc> docs;

  int Table(MemberTable t) const { return tables[static_cast<int>(t)]; }
  // Number of bases above this class.
  int Depth() const { return base ? base->Depth() + 1 : 0; }
};

}  // namespace Engine
