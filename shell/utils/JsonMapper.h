#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "shell/utils/JsonUtil.h"

namespace Vestan::Utils {

// The JSON object mapper: a registry of record types by their run-time type, each with how to
// read it from JSON text and how to write it. Types are facts of the program, so registrations
// last for the run (like component types). Install() makes the registry the two JsonUtil hooks.
class JsonMapper final {
 public:
  JsonMapper() = delete;

  // A reader throws (best a JsonError naming the member) when the text does not fit the type.
  template <class T>
  using Reader = std::function<T(std::string_view json)>;
  template <class T>
  using Writer = std::function<std::string(const T& value)>;

  // Registers (or replaces) how T is read, and written when a writer is given.
  template <class T>
  static void Register(Reader<T> read, Writer<T> write = nullptr) {
    Entry entry;
    entry.read = [read = std::move(read)](std::string_view json) -> std::any { return read(json); };
    if (write)
      entry.write = [write = std::move(write)](const std::any& value) { return write(std::any_cast<const T&>(value)); };
    Add(std::type_index(typeid(T)), std::move(entry));
  }
  static bool IsRegistered(std::type_index type);

  // The typed read: none for the text "null" (surrounding blanks allowed); otherwise the
  // registered reader's object. Throws JsonError for an unregistered type and lets the reader's
  // errors through.
  static std::any Read(std::string_view json, std::type_index type);
  // "null" for an empty value, else the registered writer's text for the value's type; throws
  // JsonError for a type without a writer.
  static std::string Write(const std::any& value);

  // Sets JsonUtil::Parse to Read and JsonUtil::Stringify to Write.
  static void Install();

 private:
  struct Entry {
    std::function<std::any(std::string_view)> read;
    std::function<std::string(const std::any&)> write;
  };
  static void Add(std::type_index type, Entry entry);
  static const Entry* Find(std::type_index type);
};

}  // namespace Vestan::Utils
