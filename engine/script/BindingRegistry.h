#pragma once

#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/script/ClassBinding.h"

namespace Engine {

// What the userdata of an engine object holds.
struct ObjectBox {
  Ref<Object> ref;
  // Set for objects that shared pointers own (assets): the script's handle is one of them.
  std::shared_ptr<Object> owner;
};

// The classes bound in one domain, and how their values cross into Lua and back.
// Members are added through ClassBuilder; a class's name places its class table among the
// globals ("Vestan.UI.View" is the global Vestan.UI.View).
//
// Engine objects: the same live object always arrives as the same userdata, so handles can be
// compared and used as table keys. A destroyed object crosses as nil; a handle the script
// kept reads as destroyed: using it is a Lua error, and the global IsNull(x) is true for nil
// and for such a handle (Lua's == never asks a userdata whether it equals nil).
class BindingRegistry {
 public:
  explicit BindingRegistry(lua_State* L);
  BindingRegistry(const BindingRegistry&) = delete;
  BindingRegistry& operator=(const BindingRegistry&) = delete;

  // Declares a class; throws when the name or the C++ type is bound already.
  // destroyValue: __gc of value userdata whose type needs destruction, or null.
  ClassBinding& AddClass(std::string name, std::type_index type, bool isObject, bool (*isInstance)(Object*),
                         lua_CFunction destroyValue);
  // Makes lookups on cls fall back on base.
  void SetBase(ClassBinding& cls, const ClassBinding& base);
  // Adds a body to a function of one of the class's tables (an overload when one exists).
  void AddFunction(ClassBinding& cls, MemberTable table, const std::string& name, NativeFunction::Kind kind, int arity,
                   NativeFunction::Body body);
  // Replaces a getter or setter.
  void SetAccessor(ClassBinding& cls, MemberTable table, const std::string& name, NativeFunction::Kind kind,
                   NativeFunction::Body body);
  // A metatable for the proxy of an event, with its Add and Remove; returns its registry reference.
  int AddEventMeta(const std::string& name, NativeFunction::Body add, NativeFunction::Body remove);

  ClassBinding* Find(std::type_index type);
  // Every bound class, in the order declared.
  const std::vector<std::unique_ptr<ClassBinding>>& Classes() const { return classes_; }
  const ClassBinding* Find(std::string_view name) const;

  // Pushes a handle to a live object (nil for null). The most derived bound class of the
  // object gives its members.
  static void PushObject(lua_State* L, Object* object);
  // The same, for a caller that has the table of handles on its stack at index handles
  // (kHandlesSlot from C++ outside any script call): an object handed over before takes one
  // lookup.
  static void PushObject(lua_State* L, Object* object, int handles) {
    if (object) {
      if (lua_rawgeti(L, handles, object->GetInstanceID()) == LUA_TUSERDATA) return;  // [.., handle]
      lua_pop(L, 1);
    }
    PushObject(L, object);
  }
  // The registry reference of the table of handles: weak values, keyed by instance id.
  int HandlesRef() const { return handlesRef_; }

  // Where a domain's stack holds the table of handles while no script code runs, above the
  // message handler: a push from there takes one lookup instead of two.
  static constexpr int kHandlesSlot = 2;
  // The handle at index, or null when the value is not one.
  static ObjectBox* ObjectAt(lua_State* L, int index);
  // The bound class of the userdata at index, or null.
  static const ClassBinding* BindingAt(lua_State* L, int index);
  // The binding of a value type, or throws naming the type.
  static const ClassBinding& ValueBinding(lua_State* L, std::type_index type);
  // Sets the metatable of the value userdata on top of the stack.
  static void SetValueMetatable(lua_State* L, const ClassBinding& cls);
  // The userdata of that value type at index, or throws a type error.
  static void* ValueAt(lua_State* L, int index, std::type_index type);
  // The script's name of the value at index: "number", "nil", "Engine.Vector2", ...
  static std::string TypeNameAt(lua_State* L, int index);
  // The bound name of a C++ type, or its C++ name.
  static std::string NameOf(lua_State* L, std::type_index type);

 private:
  const ClassBinding& ObjectBinding(Object* object);
  // Sets the class table as the global its dotted name gives, making the namespace tables on the way.
  void PlaceClassTable(const ClassBinding& cls);

  lua_State* L_;
  std::vector<std::unique_ptr<ClassBinding>> classes_;
  std::unordered_map<std::type_index, ClassBinding*> byType_;
  std::map<std::string, ClassBinding*, std::less<>> byName_;
  // Dynamic types already matched to their most derived bound class.
  std::unordered_map<std::type_index, const ClassBinding*> resolved_;
  int handlesRef_ = LUA_NOREF;
};

}  // namespace Engine
