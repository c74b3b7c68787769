#pragma once

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/script/BindingRegistry.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptTypeName.h"

namespace Engine {

// How a C++ type crosses into Lua (Push) and back (Read). Read throws ScriptTypeError with
// a short reason ("number expected, got string"); callers add which argument it was.
//
// The general case is a bound value class (vectors, colours, ...): the userdata holds a copy.
// Other specialisations live next to their types (LuaValue, LuaFunction, callbacks, JSON).
template <class T, class Enable = void>
struct ScriptValue {
  // Engine objects are kept out of the general case because it copies, while an object has to
  // cross as a handle to the one instance.
  static_assert(std::is_class_v<T> && std::is_copy_constructible_v<T> && !std::is_base_of_v<Object, T>,
                "this type cannot cross into the script");
  // Lua aligns userdata memory only for its basic types. Where the largest of these needs 8 bytes,
  // a type declared alignas(16) is refused at compile time.
  static_assert(alignof(T) <= std::max({alignof(lua_Number), alignof(lua_Integer), alignof(void*), alignof(long)}),
                "Lua userdata is not aligned enough for this type");

  // The binding is looked up before the userdata is made, and the metatable is set only once the
  // copy is constructed, so Lua never sees the type's metatable on raw memory.
  static void Push(lua_State* L, const T& value) {
    const ClassBinding& cls = BindingRegistry::ValueBinding(L, typeid(T));
    new (lua_newuserdatauv(L, sizeof(T), 0)) T(value);
    BindingRegistry::SetValueMetatable(L, cls);
  }
  static T Read(lua_State* L, int index) { return *static_cast<T*>(BindingRegistry::ValueAt(L, index, typeid(T))); }
};

namespace ScriptValues {
// Being noreturn, it lets each Read go straight on to the conversion after its check.
[[noreturn]] inline void Mismatch(lua_State* L, int index, const std::string& expected) {
  throw ScriptTypeError(expected + " expected, got " + BindingRegistry::TypeNameAt(L, index));
}
}  // namespace ScriptValues

template <>
struct ScriptValue<bool> {
  static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
  // Lua truthiness is not applied: 0, a string or nil is a mismatch here, not true or false.
  static bool Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TBOOLEAN) ScriptValues::Mismatch(L, index, "boolean");
    return lua_toboolean(L, index);
  }
};

template <class T>
struct ScriptValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T value) {
    // Only an unsigned type as wide as lua_Integer can exceed it. With 64 bits, 2^63 would turn
    // negative as an integer, so it crosses as a float, which may round large values.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
      if (value > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return;
      }
    }
    lua_pushinteger(L, static_cast<lua_Integer>(value));
  }
  // A float with a whole value is accepted: 3.0 reads as 3, while 3.5 has no integer
  // representation. The range check comes before the cast, so 200 read as int8 throws instead of
  // becoming -56.
  static T Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) ScriptValues::Mismatch(L, index, "number");
    int isInteger = 0;
    lua_Integer v = lua_tointegerx(L, index, &isInteger);
    if (!isInteger) throw ScriptTypeError("number has no integer representation");
    bool fits;
    if constexpr (std::is_signed_v<T>) {
      fits = v >= static_cast<lua_Integer>(std::numeric_limits<T>::min()) &&
             v <= static_cast<lua_Integer>(std::numeric_limits<T>::max());
    } else {
      // The sign is tested first, because -1 cast to unsigned would be a huge number and pass for
      // a 64-bit type.
      fits = v >= 0 && static_cast<std::make_unsigned_t<lua_Integer>>(v) <= std::numeric_limits<T>::max();
    }
    if (!fits) {
      throw ScriptTypeError("number " + std::to_string(v) + " is out of range for " + ScriptTypeName::Of<T>());
    }
    return static_cast<T>(v);
  }
};

template <class T>
struct ScriptValue<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static T Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) ScriptValues::Mismatch(L, index, "number");
    return static_cast<T>(lua_tonumber(L, index));
  }
};

// Enumerations cross as their integer value.
template <class T>
struct ScriptValue<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Integer = ScriptValue<std::underlying_type_t<T>>;
  static void Push(lua_State* L, T value) { Integer::Push(L, static_cast<std::underlying_type_t<T>>(value)); }
  // The range of the underlying type is checked, but not whether the number is one of the declared
  // enumerators.
  static T Read(lua_State* L, int index) { return static_cast<T>(Integer::Read(L, index)); }
};

template <>
struct ScriptValue<std::string> {
  static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
  static std::string Read(lua_State* L, int index) {
    // The type test also protects the stack: lua_tolstring would turn a number into a string in
    // place.
    if (lua_type(L, index) != LUA_TSTRING) ScriptValues::Mismatch(L, index, "string");
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return std::string(text, size);
  }
};

// Valid while the Lua string stays on the stack (arguments of a bound call do).
template <>
struct ScriptValue<std::string_view> {
  static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
  static std::string_view Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) ScriptValues::Mismatch(L, index, "string");
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return std::string_view(text, size);
  }
};

// Text or none: a null pointer crosses as nil.
template <>
struct ScriptValue<const char*> {
  static void Push(lua_State* L, const char* value) {
    if (value) {
      // Copies up to the first zero byte, unlike the string versions, which pass a length and keep
      // embedded zeros.
      lua_pushstring(L, value);
    } else {
      lua_pushnil(L);
    }
  }
};
template <>
struct ScriptValue<char*> : ScriptValue<const char*> {};

// None crosses as nil.
template <class T>
struct ScriptValue<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& value) {
    if (value) {
      ScriptValue<T>::Push(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<T> Read(lua_State* L, int index) {
    // An argument left out at the end of a call reads as none too, just like an explicit nil.
    if (lua_isnoneornil(L, index)) return std::nullopt;
    return ScriptValue<T>::Read(L, index);
  }
};

template <>
struct ScriptValue<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

// Byte arrays cross as Lua strings.
template <>
struct ScriptValue<std::vector<uint8_t>> {
  static void Push(lua_State* L, const std::vector<uint8_t>& value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
  }
  static std::vector<uint8_t> Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) ScriptValues::Mismatch(L, index, "string of bytes");
    size_t size = 0;
    auto* bytes = reinterpret_cast<const uint8_t*>(lua_tolstring(L, index, &size));
    return std::vector<uint8_t>(bytes, bytes + size);
  }
};

// Other lists cross as sequences (a copy each way).
template <class T>
struct ScriptValue<std::vector<T>> {
  static void Push(lua_State* L, const std::vector<T>& value) {
    lua_createtable(L, static_cast<int>(value.size()), 0);
    lua_Integer i = 0;
    for (const auto& item : value) {
      // Checked for each item, since nested lists keep a table on the stack at every depth.
      if (!lua_checkstack(L, 2)) throw ScriptError("Lua stack overflow");
      ScriptValue<T>::Push(L, item);
      // Pops the item and stores it from index 1 up. An item that crosses as nil, such as an empty
      // optional, leaves a hole in the sequence.
      lua_rawseti(L, -2, ++i);
    }
  }
  static std::vector<T> Read(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) ScriptValues::Mismatch(L, index, "table");
    // A relative index such as -1 would point at the pushed item instead of the table once the
    // loop starts.
    index = lua_absindex(L, index);
    std::vector<T> out;
    // Raw length and raw access ignore the __len and __index metamethods, so only the table's own
    // items are read.
    lua_Unsigned n = lua_rawlen(L, index);
    out.reserve(n);
    for (lua_Unsigned i = 1; i <= n; ++i) {
      if (!lua_checkstack(L, 2)) throw ScriptError("Lua stack overflow");
      lua_rawgeti(L, index, static_cast<lua_Integer>(i));
      try {
        out.push_back(ScriptValue<T>::Read(L, -1));
      } catch (const ScriptTypeError& e) {
        // Takes the item off before rethrowing, so the stack is level for the caller. Reading {1,
        // "x"} as integers reports "item 2: number expected, got string"; nested lists add one
        // prefix per level.
        lua_pop(L, 1);
        throw ScriptTypeError("item " + std::to_string(i) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
};

// Engine objects cross as weak handles; none and destroyed objects as nil.
template <class T>
struct ScriptValue<Ref<T>> {
  static_assert(std::is_base_of_v<Object, T>);
  static void Push(lua_State* L, const Ref<T>& value) { BindingRegistry::PushObject(L, value.Get()); }
  static Ref<T> Read(lua_State* L, int index) { return Ref<T>(ScriptValue<T*>::Read(L, index)); }
};

// Objects that shared pointers own (assets).
template <class T>
concept SharedOwned = requires(T& object) {
  object.weak_from_this();
};

// A pointer argument reads as null for nil and for a destroyed object. Scene objects and
// components cross into the script as pointers; assets only as their shared pointer (below),
// since a raw pointer does not keep one alive until the script's handle holds it.
template <class T>
struct ScriptValue<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static void Push(lua_State* L, T* value) {
    static_assert(!SharedOwned<T>, "an asset crosses into the script as its std::shared_ptr");
    BindingRegistry::PushObject(L, const_cast<std::remove_const_t<T>*>(value));
  }
  static T* Read(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return nullptr;
    ObjectBox* box = BindingRegistry::ObjectAt(L, index);
    if (!box) ScriptValues::Mismatch(L, index, BindingRegistry::NameOf(L, typeid(T)));
    Object* object = box->ref.Get();
    if (!object) return nullptr;
    if constexpr (std::is_same_v<std::remove_const_t<T>, Object>) {
      return object;
    } else {
      T* typed = dynamic_cast<T*>(object);
      if (!typed) ScriptValues::Mismatch(L, index, BindingRegistry::NameOf(L, typeid(T)));
      return typed;
    }
  }
};

// Objects that shared pointers own (assets) cross as owning handles: the script's handle keeps
// the object alive, and one handed back gives the owning pointer again. None and destroyed
// objects cross as nil.
template <class T>
struct ScriptValue<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static void Push(lua_State* L, const std::shared_ptr<T>& value) {
    BindingRegistry::PushObject(L, const_cast<std::remove_const_t<T>*>(value.get()));
  }
  static std::shared_ptr<T> Read(lua_State* L, int index) {
    T* object = ScriptValue<T*>::Read(L, index);
    if (!object) return nullptr;
    std::shared_ptr<Object> owner = const_cast<std::remove_const_t<T>*>(object)->SharedHandle();
    if (!owner) throw ScriptTypeError(BindingRegistry::TypeNameAt(L, index) + " is not a shared asset");
    // Shares ownership with owner but points at the object as T, so no second control block is
    // made.
    return std::shared_ptr<T>(owner, object);
  }
};

}  // namespace Engine
