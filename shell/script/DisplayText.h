#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Vestan {

// The standard text form of a value in log lines: numbers in decimal, none as empty text,
// engine objects as "name (Type)", byte arrays as "N bytes", other lists as "N items".
namespace DisplayText {

std::string OfObject(const Engine::Object* object);
// The readable short name of a C++ type ("Vector2" for Engine::Vector2), never a mangled one.
std::string OfType(const std::type_info& type);

template <class T>
std::string Of(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_arithmetic_v<T>) {
    if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
      return std::to_string(static_cast<int>(value));
    else
      return fmt::format("{}", value);  // shortest form that reads back: 1.5, not 1.500000
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_pointer_v<T> &&
                       std::is_base_of_v<Engine::Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
    return OfObject(value);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "";
  } else if constexpr (requires { value.Get(); }) {  // weak handles
    return value.Get() ? Of(value.Get()) : std::string();
  } else if constexpr (requires { value.get(); }) {  // shared pointers
    return value ? Of(value.get()) : std::string();
  } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
    return std::to_string(value.size()) + " bytes";
    // The formatter of this toolchain breaks requires clauses apart.
    // clang-format off
  } else if constexpr (requires { value.size(); value.begin(); }) {  // other lists
    return std::to_string(value.size()) + " items";
  } else if constexpr (requires { value.has_value(); *value; }) {  // optionals
    return value.has_value() ? Of(*value) : std::string();
    // clang-format on
  } else if constexpr (requires { static_cast<bool>(value); }) {  // callbacks
    return static_cast<bool>(value) ? "callback" : std::string();
  } else {
    return OfType(typeid(T));
  }
}

}  // namespace DisplayText

}  // namespace Vestan
