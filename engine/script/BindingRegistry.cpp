#include "engine/script/BindingRegistry.h"

#include <new>
#include <span>

#include "engine/script/LuaStackGuard.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptTypeName.h"

namespace Engine {

namespace {
// Key of a metatable's field that names its bound class; a light userdata nobody else owns.
const char kBindingKey = 0;

constexpr MemberTable kChained[] = {MemberTable::Members, MemberTable::Getters,       MemberTable::Setters,
                                    MemberTable::Statics, MemberTable::StaticGetters, MemberTable::StaticSetters};

// The functions below run as metamethods. They hold no C++ object while they call Lua, so a
// Lua error may jump over them.
const ClassBinding* UpvalueClass(lua_State* L) {
  return static_cast<const ClassBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// luaL_error never returns; the int result only lets a metamethod end with a return statement.
int DestroyedError(lua_State* L, const ClassBinding* cls) {
  return luaL_error(L, "attempt to use a destroyed %s", cls->name.c_str());
}

// luaL_tolstring accepts a key of any type, so indexing with a number or a table still gives a
// readable message.
int NotMemberError(lua_State* L, const ClassBinding* cls, int key) {
  return luaL_error(L, "'%s' is not a member of %s", luaL_tolstring(L, key, nullptr), cls->name.c_str());
}

// Value classes have no separate lifetime and are never dead. For object classes, an argument that
// is not a userdata counts as dead too, because lua_touserdata then gives null.
bool IsDead(lua_State* L, const ClassBinding* cls, int index) {
  if (!cls->isObject) return false;
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
  return !box || !box->ref.Get();
}

// Instance __index: upvalues (class, members, getters). Called with [self, key].
int InstanceIndex(lua_State* L) {
  const ClassBinding* cls = UpvalueClass(L);
  if (IsDead(L, cls, 1)) return DestroyedError(L, cls);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL) return 1;  // [self, key, member]
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(3)) != LUA_TNIL) {  // [self, key, nil, getter]
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);  // [self, key, nil, value]
    return 1;
  }
  return NotMemberError(L, cls, 2);
}

// Both __newindex forms: upvalue 2 holds the setters, 3 and 4 the members that exist but cannot
// be set. Called with [self, key, value].
int SetThroughSetter(lua_State* L, const ClassBinding* cls) {
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL) {  // [self, key, value, setter]
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);  // [self, key, value]
    return 0;
  }
  for (int up : {3, 4}) {
    lua_pushvalue(L, 2);
    if (lua_gettable(L, lua_upvalueindex(up)) != LUA_TNIL) {
      return luaL_error(L, "'%s' of %s cannot be set", luaL_tolstring(L, 2, nullptr), cls->name.c_str());
    }
  }
  return NotMemberError(L, cls, 2);
}

// Instance __newindex: upvalues (class, setters, members, getters).
int InstanceNewIndex(lua_State* L) {
  const ClassBinding* cls = UpvalueClass(L);
  if (IsDead(L, cls, 1)) return DestroyedError(L, cls);
  return SetThroughSetter(L, cls);
}

// Class table __index: upvalues (class, statics, static getters, constructors). Called with
// [class table, key].
int StaticIndex(lua_State* L) {
  const ClassBinding* cls = UpvalueClass(L);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(4)) != LUA_TNIL) return 1;  // [table, key, constructor]
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL) return 1;  // [table, key, nil, static]
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(3)) != LUA_TNIL) {  // [table, key, nil, nil, getter]
    lua_call(L, 0, 1);
    return 1;
  }
  return NotMemberError(L, cls, 2);
}

// Class table __newindex: upvalues (class, static setters, statics, static getters).
int StaticNewIndex(lua_State* L) { return SetThroughSetter(L, UpvalueClass(L)); }

// Class table __call: constructs through "new". Upvalues (class, constructors). Called with
// [class table, arguments...].
int StaticCall(lua_State* L) {
  const ClassBinding* cls = UpvalueClass(L);
  lua_pushliteral(L, "new");
  if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TNIL) {
    return luaL_error(L, "%s has no constructor", cls->name.c_str());
  }
  lua_replace(L, 1);                            // [new, arguments...]
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);  // [results...]
  return lua_gettop(L);
}

// Ends the box that PushObject built in place. Only the destructor runs, because Lua owns and
// frees the memory.
int ObjectGc(lua_State* L) {
  static_cast<ObjectBox*>(lua_touserdata(L, 1))->~ObjectBox();
  return 0;
}

// Upvalue (class).
int ObjectToString(lua_State* L) {
  const ClassBinding* cls = UpvalueClass(L);
  Object* object = static_cast<ObjectBox*>(lua_touserdata(L, 1))->ref.Get();
  if (!object) {
    lua_pushliteral(L, "null");
  } else {
    lua_pushfstring(L, "%s (%s)", object->GetName().c_str(), cls->name.c_str());
  }
  return 1;
}

// Upvalue (class).
int ValueToString(lua_State* L) {
  lua_pushstring(L, UpvalueClass(L)->name.c_str());
  return 1;
}

// True for nil, for a missing argument and for a handle whose object is destroyed. Bound values,
// numbers and other non-objects give false, because ObjectAt returns null for them.
int IsNull(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
  } else {
    ObjectBox* box = BindingRegistry::ObjectAt(L, 1);
    lua_pushboolean(L, box && !box->ref.Get());
  }
  return 1;
}

// Hides the metatable on top from getmetatable and keeps setmetatable off. Leaves it on top.
void SetLockedMetatable(lua_State* L) {
  lua_pushliteral(L, "locked");
  lua_setfield(L, -2, "__metatable");
}

// Pushes a closure of function over the class (upvalue 1) and the given tables (upvalues 2, 3, ...).
void PushClassClosure(lua_State* L, ClassBinding& cls, lua_CFunction function, std::span<const MemberTable> tables) {
  lua_pushlightuserdata(L, &cls);
  for (MemberTable t : tables) lua_rawgeti(L, LUA_REGISTRYINDEX, cls.Table(t));
  lua_pushcclosure(L, function, 1 + static_cast<int>(tables.size()));
}

// One side of a class as its metatable reaches it: the instances, or the class table with the
// class-wide members. Each list is what the metamethod takes as upvalues after the class.
struct MemberSide {
  lua_CFunction index;
  std::span<const MemberTable> indexTables;
  lua_CFunction newIndex;
  std::span<const MemberTable> newIndexTables;
};

constexpr MemberTable kInstanceIndexTables[] = {MemberTable::Members, MemberTable::Getters};
constexpr MemberTable kInstanceNewIndexTables[] = {MemberTable::Setters, MemberTable::Members, MemberTable::Getters};
constexpr MemberSide kInstanceSide{InstanceIndex, kInstanceIndexTables, InstanceNewIndex, kInstanceNewIndexTables};

constexpr MemberTable kStaticIndexTables[] = {MemberTable::Statics, MemberTable::StaticGetters,
                                              MemberTable::Constructors};
constexpr MemberTable kStaticNewIndexTables[] = {MemberTable::StaticSetters, MemberTable::Statics,
                                                 MemberTable::StaticGetters};
constexpr MemberSide kClassTableSide{StaticIndex, kStaticIndexTables, StaticNewIndex, kStaticNewIndexTables};

constexpr MemberTable kConstructorTables[] = {MemberTable::Constructors};

// Pushes a new locked metatable whose __index and __newindex reach one side of the class.
void PushMemberMetatable(lua_State* L, ClassBinding& cls, const MemberSide& side) {
  lua_newtable(L);
  PushClassClosure(L, cls, side.index, side.indexTables);  // [.., meta, index]
  lua_setfield(L, -2, "__index");
  PushClassClosure(L, cls, side.newIndex, side.newIndexTables);  // [.., meta, newindex]
  lua_setfield(L, -2, "__newindex");
  SetLockedMetatable(L);  // [.., meta]
}
}  // namespace

// Bindings are declared (the constructor through AddEventMeta) from C++ at boot, outside any Lua
// call: a Lua error there (out of memory) ends in the panic handler, so no longjmp skips their
// stack guards. Were one skipped, the protected call catching the error would reset the stack.

BindingRegistry::BindingRegistry(lua_State* L) : L_(L) {
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  // The handles, weak so a handle the script dropped can go.
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");  // [.., handles, meta]
  lua_setmetatable(L, -2);        // [.., handles]
  handlesRef_ = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_pushcfunction(L, IsNull);
  lua_setglobal(L, "IsNull");
}

ClassBinding& BindingRegistry::AddClass(std::string name, std::type_index type, bool isObject,
                                        bool (*isInstance)(Object*), lua_CFunction destroyValue) {
  if (byName_.count(name)) throw ScriptError("'" + name + "' is bound already");
  if (auto it = byType_.find(type); it != byType_.end()) {
    throw ScriptError(ScriptTypeName::Demangle(type.name()) + " is bound already as '" + it->second->name + "'");
  }
  auto owned = std::make_unique<ClassBinding>();
  ClassBinding* cls = owned.get();
  cls->name = std::move(name);
  cls->type = type;
  cls->isObject = isObject;
  cls->isInstance = isInstance;

  lua_State* L = L_;
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  for (MemberTable t : kChained) {
    lua_newtable(L);
    cls->tables[static_cast<int>(t)] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_newtable(L);
  cls->tables[static_cast<int>(MemberTable::Constructors)] = luaL_ref(L, LUA_REGISTRYINDEX);

  // The metatable of the class's userdata.
  PushMemberMetatable(L, *cls, kInstanceSide);  // [.., meta]
  lua_pushlightuserdata(L, cls);
  lua_rawsetp(L, -2, &kBindingKey);
  if (isObject || destroyValue) {
    lua_pushcfunction(L, isObject ? ObjectGc : destroyValue);
    lua_setfield(L, -2, "__gc");
  }
  PushClassClosure(L, *cls, isObject ? ObjectToString : ValueToString, {});
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, cls->name.c_str());
  lua_setfield(L, -2, "__name");  // [.., meta]
  cls->tables[static_cast<int>(MemberTable::Meta)] = luaL_ref(L, LUA_REGISTRYINDEX);

  // The class table: class-wide members through its metatable.
  lua_newtable(L);
  PushMemberMetatable(L, *cls, kClassTableSide);  // [.., class table, meta]
  PushClassClosure(L, *cls, StaticCall, kConstructorTables);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);  // [.., class table]
  cls->classTable = luaL_ref(L, LUA_REGISTRYINDEX);
  PlaceClassTable(*cls);

  byName_[cls->name] = cls;
  byType_[type] = cls;
  resolved_.clear();
  classes_.push_back(std::move(owned));
  return *cls;
}

void BindingRegistry::PlaceClassTable(const ClassBinding& cls) {
  lua_State* L = L_;
  // When a part of the name is taken, the guard pops what the walk pushed.
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  const std::string& name = cls.name;
  lua_pushglobaltable(L);  // [.., namespace]
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    std::string part = name.substr(start, dot - start);
    lua_pushlstring(L, part.data(), part.size());
    int type = lua_rawget(L, -2);  // [.., namespace, namespace[part]]
    if (type == LUA_TNIL) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);  // [.., namespace, new namespace]
    } else if (type != LUA_TTABLE) {
      throw ScriptError("cannot bind '" + name + "': '" + part + "' is taken by a " + lua_typename(L, type));
    }
    lua_remove(L, -2);  // [.., inner namespace]
    start = dot + 1;
  }
  std::string last = name.substr(start);
  lua_pushlstring(L, last.data(), last.size());
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.classTable);
  lua_rawset(L, -3);  // [.., namespace]
  lua_pop(L, 1);
}

void BindingRegistry::SetBase(ClassBinding& cls, const ClassBinding& base) {
  lua_State* L = L_;
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  for (MemberTable t : kChained) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.Table(t));
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, base.Table(t));
    lua_setfield(L, -2, "__index");  // [.., table, meta]
    lua_setmetatable(L, -2);         // [.., table]
    lua_pop(L, 1);
  }
  cls.base = &base;
  resolved_.clear();
}

void BindingRegistry::AddFunction(ClassBinding& cls, MemberTable table, const std::string& name,
                                  NativeFunction::Kind kind, int arity, NativeFunction::Body body) {
  if (table == MemberTable::Meta) {
    for (const char* reserved : {"__index", "__newindex", "__gc", "__metatable", "__name", "__mode", "__close"}) {
      if (name == reserved) throw ScriptError("'" + name + "' of " + cls.name + " is kept by the bindings");
    }
  }
  auto& natives = cls.natives[static_cast<int>(table)];
  if (auto it = natives.find(name); it != natives.end()) {
    it->second->AddOverload(arity, std::move(body));
    return;
  }
  auto function = std::make_shared<NativeFunction>(name, kind);
  function->AddOverload(arity, std::move(body));
  natives[name] = function;
  LuaStackGuard guard(L_, LuaStackGuard::Check::Balanced);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.Table(table));
  lua_pushlstring(L_, name.data(), name.size());
  NativeFunction::Push(L_, std::move(function));  // [.., table, name, function]
  lua_rawset(L_, -3);                             // [.., table]
  lua_pop(L_, 1);
}

void BindingRegistry::SetAccessor(ClassBinding& cls, MemberTable table, const std::string& name,
                                  NativeFunction::Kind kind, NativeFunction::Body body) {
  // Without the erase, AddFunction would add an overload to the old accessor; this way the new one
  // replaces it.
  cls.natives[static_cast<int>(table)].erase(name);
  AddFunction(cls, table, name, kind, -1, std::move(body));
}

int BindingRegistry::AddEventMeta(const std::string& name, NativeFunction::Body add, NativeFunction::Body remove) {
  lua_State* L = L_;
  LuaStackGuard guard(L, LuaStackGuard::Check::Balanced);
  lua_newtable(L);
  lua_createtable(L, 0, 2);  // [.., meta, methods]
  auto addFn = std::make_shared<NativeFunction>(name + ":Add", NativeFunction::Kind::Method);
  addFn->AddOverload(2, std::move(add));
  NativeFunction::Push(L, std::move(addFn));
  lua_setfield(L, -2, "Add");
  auto removeFn = std::make_shared<NativeFunction>(name + ":Remove", NativeFunction::Kind::Method);
  removeFn->AddOverload(2, std::move(remove));
  NativeFunction::Push(L, std::move(removeFn));
  lua_setfield(L, -2, "Remove");
  lua_setfield(L, -2, "__index");  // [.., meta]
  SetLockedMetatable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassBinding* BindingRegistry::Find(std::type_index type) {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const ClassBinding* BindingRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Prefers the binding of the object's exact type, else the deepest bound class it is an instance
// of: between matches of depth 1 and 2 the latter wins, and on a tie the one bound first. The
// object must not be null.
const ClassBinding& BindingRegistry::ObjectBinding(Object* object) {
  std::type_index type = typeid(*object);
  if (auto it = resolved_.find(type); it != resolved_.end()) return *it->second;
  const ClassBinding* best = nullptr;
  if (auto it = byType_.find(type); it != byType_.end() && it->second->isObject) {
    best = it->second;
  } else {
    for (const auto& cls : classes_) {
      if (cls->isObject && cls->isInstance(object) && (!best || cls->Depth() > best->Depth())) best = cls.get();
    }
  }
  if (!best) throw ScriptError("no script binding for " + ScriptTypeName::Demangle(type.name()));
  resolved_[type] = best;
  return *best;
}

// Leaves the handle on the stack.
void BindingRegistry::PushObject(lua_State* L, Object* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  BindingRegistry& registry = ScriptDomain::From(L).Bindings();
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry.handlesRef_);  // [.., handles]
  if (lua_rawgeti(L, -1, object->GetInstanceID()) == LUA_TUSERDATA) {
    lua_replace(L, -2);  // [.., handle]
    return;
  }
  lua_pop(L, 2);
  const ClassBinding& cls = registry.ObjectBinding(object);
  new (lua_newuserdatauv(L, sizeof(ObjectBox), 0)) ObjectBox{Ref<Object>(object), object->SharedHandle()};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.Table(MemberTable::Meta));
  lua_setmetatable(L, -2);  // [.., handle]
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry.handlesRef_);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, object->GetInstanceID());  // [.., handle, handles]
  lua_pop(L, 1);
}

const ClassBinding* BindingRegistry::BindingAt(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, -1, &kBindingKey);  // [.., meta, class or nil]
  auto* cls = static_cast<const ClassBinding*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return cls;
}

// The box is returned even if its object has been destroyed; callers must test its ref.
ObjectBox* BindingRegistry::ObjectAt(lua_State* L, int index) {
  const ClassBinding* cls = BindingAt(L, index);
  return cls && cls->isObject ? static_cast<ObjectBox*>(lua_touserdata(L, index)) : nullptr;
}

const ClassBinding& BindingRegistry::ValueBinding(lua_State* L, std::type_index type) {
  const ClassBinding* cls = ScriptDomain::From(L).Bindings().Find(type);
  // Object classes are refused because their userdata holds an ObjectBox, not the value itself.
  if (!cls || cls->isObject) throw ScriptError("no script binding for " + ScriptTypeName::Demangle(type.name()));
  return *cls;
}

// Expects the userdata on top, with its value already constructed, as the metatable may bring a
// finalizer.
void BindingRegistry::SetValueMetatable(lua_State* L, const ClassBinding& cls) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.Table(MemberTable::Meta));
  lua_setmetatable(L, -2);
}

void* BindingRegistry::ValueAt(lua_State* L, int index, std::type_index type) {
  const ClassBinding* cls = BindingAt(L, index);
  // The type must match exactly; a value of a derived class is not accepted for its base.
  if (!cls || cls->type != type) throw ScriptTypeError(NameOf(L, type) + " expected, got " + TypeNameAt(L, index));
  return lua_touserdata(L, index);
}

std::string BindingRegistry::TypeNameAt(lua_State* L, int index) {
  if (const ClassBinding* cls = BindingAt(L, index)) return cls->name;
  return luaL_typename(L, index);
}

// Falls back to the C++ type name, so error messages also work for types that are not bound.
std::string BindingRegistry::NameOf(lua_State* L, std::type_index type) {
  if (const ClassBinding* cls = ScriptDomain::From(L).Bindings().Find(type)) return cls->name;
  return ScriptTypeName::Demangle(type.name());
}

}  // namespace Engine
