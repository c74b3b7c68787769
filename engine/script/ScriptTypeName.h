/*
 * Chooses a type's readable name at compile time. Of strips references and const, then takes the
 * first branch that fits; pointers, handles, optionals and function shapes call it again for the
 * types inside them, and what no branch knows gets its demangled C++ name.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"

namespace Engine {

// A declaration is enough here, as Of merely compares these types with is_same.
class LuaValue;
class LuaFunction;

// Readable C++ type names for error texts, e.g. the shape "void(int32, Engine::SceneObject)".
class ScriptTypeName {
 public:
  static std::string Demangle(const char* mangled);
  static std::string Demangle(const std::type_info& type) { return Demangle(type.name()); }

  template <class T>
  static std::string Of() {
    using U = std::remove_cvref_t<T>;
    // Branch order matters: bool is also an integral type and would read "uint8" further down, and
    // const char* must be met as text before the pointer branch strips it to a character type.
    if constexpr (std::is_void_v<U>)
      return "void";
    else if constexpr (std::is_same_v<U, bool>)
      return "bool";
    else if constexpr (std::is_same_v<U, float>)
      return "float";
    else if constexpr (std::is_same_v<U, double>)
      return "double";
    else if constexpr (std::is_integral_v<U>)
      return (std::is_signed_v<U> ? "int" : "uint") + std::to_string(8 * sizeof(U));
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                       std::is_same_v<U, const char*>)
      return "string";
    else if constexpr (std::is_same_v<U, std::vector<uint8_t>>)
      return "bytes";
    else if constexpr (std::is_same_v<U, LuaValue>)
      return "LuaValue";
    else if constexpr (std::is_same_v<U, LuaFunction>)
      return "LuaFunction";
    else if constexpr (std::is_pointer_v<U>)
      return Of<std::remove_pointer_t<U>>();
    else if constexpr (IsRef<U>::value)
      return Of<typename IsRef<U>::Target>();
    else if constexpr (IsSharedObject<U>::value)
      return Of<typename U::element_type>();
    else if constexpr (IsOptional<U>::value)
      return "optional<" + Of<typename IsOptional<U>::Value>() + ">";
    else if constexpr (IsFunction<U>::value)
      return IsFunction<U>::Name();
    else
      return Demangle(typeid(U));
  }

 private:
  template <class T>
  struct IsRef : std::false_type {};
  template <class T>
  struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
  };
  // Assets cross as their shared pointers and are named as the asset.
  template <class T>
  struct IsSharedObject : std::false_type {};
  // Shared pointers to types outside Object stay false and end up with their demangled name.
  template <class T>
  struct IsSharedObject<std::shared_ptr<T>> : std::is_base_of<Object, T> {};
  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {
    using Value = T;
  };
  template <class T>
  struct IsFunction : std::false_type {};
  template <class R, class... A>
  struct IsFunction<std::function<R(A...)>> : std::true_type {
    // Joins the argument names with commas, none before the first: std::function<void(int32_t,
    // const std::string&)> gives "void(int32, string)", and one without arguments "void()".
    static std::string Name() {
      std::string args;
      ((args += (args.empty() ? "" : ", ") + Of<A>()), ...);
      return Of<R>() + "(" + args + ")";
    }
  };
};

}  // namespace Engine
