#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Vestan {

// The standard text form of a value in log lines: numbers in decimal, none as empty text,
// engine objects as "name (Type)".
namespace DisplayText {

std::string OfObject(const Engine::Object* object);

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
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Engine::Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
    return OfObject(value);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "";
  } else if constexpr (requires { value.Get(); }) {  // weak handles
    return value.Get() ? Of(value.Get()) : std::string();
  } else if constexpr (requires { value.get(); }) {  // shared pointers
    return value ? Of(value.get()) : std::string();
  } else if constexpr (requires { static_cast<bool>(value); }) {  // callbacks and other optionals
    return static_cast<bool>(value) ? std::string(typeid(T).name()) : std::string();
  } else {
    return std::string(typeid(T).name());
  }
}

}  // namespace DisplayText

}  // namespace Vestan
