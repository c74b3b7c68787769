#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Error.h"

namespace Vestan::Utils {

// A JSON text that cannot be read as the type asked for, a value that cannot be written, or no
// hook to do either.
class JsonError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

// The shell's two JSON hooks, installed once by the update flow (JsonMapper::Install) and kept
// for the whole run. The run-time type of a read is a std::type_index; an object travels as a
// std::any holding the value itself, and an empty std::any is none.
class JsonUtil final {
 public:
  JsonUtil() = delete;

  // Reads the text as an object of the given type; none for the text "null".
  using ParseDelegate = std::function<std::any(std::string_view json, std::type_index type)>;
  // Writes the object as JSON text.
  using StringifyDelegate = std::function<std::string(const std::any& value)>;

  // Both absent until installed.
  static ParseDelegate Parse;
  static StringifyDelegate Stringify;

  // Parse with T's type: none when the hook gives none. Throws JsonError when no hook is
  // installed or the hook returns an object of another type; the hook's own errors pass through.
  template <class T>
  static std::optional<T> ParseObject(std::string_view json) {
    if (!Parse) throw JsonError("JsonUtil.Parse is not installed: cannot read JSON text");
    std::any result = Parse(json, std::type_index(typeid(T)));
    if (!result.has_value()) return std::nullopt;
    if (T* value = std::any_cast<T>(&result)) return std::move(*value);
    throw JsonError(CastMessage(result.type(), typeid(T)));
  }

  // A type's C++ name as written in the code, for error messages.
  static std::string ReadableTypeName(std::type_index type);

 private:
  static std::string CastMessage(const std::type_info& got, const std::type_info& wanted);
};

}  // namespace Vestan::Utils
