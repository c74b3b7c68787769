/*
 * Keeps a table from run-time type to reader and writer and serves it through the JsonUtil hooks.
 * Read and Write find the entry, run its type-erased function and turn nlohmann exceptions into
 * JsonError with the type's name; other exceptions pass unchanged. A type has to be registered
 * before it is used, but Install may come earlier, since the hooks search the table on each call.
 */
#include "shell/utils/JsonMapper.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace Vestan::Utils {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// " null\n" counts as null, but "NULL" does not, and neither does blank text, which goes on to the
// reader.
bool IsNullText(std::string_view json) {
  size_t begin = 0, end = json.size();
  while (begin < end && IsBlank(json[begin])) ++begin;
  while (end > begin && IsBlank(json[end - 1])) --end;
  return json.substr(begin, end - begin) == "null";
}

// A template because Entry is private to JsonMapper: its members can pass the type in, but a free
// function cannot name it.
template <class Entry>
std::unordered_map<std::type_index, Entry>& Types() {
  // Type information is fixed for the run, so this is not reset between tests.
  static std::unordered_map<std::type_index, Entry> types;
  return types;
}
}  // namespace

void JsonMapper::Add(std::type_index type, Entry entry) { Types<Entry>()[type] = std::move(entry); }

// The pointer stays good when other types are added, because unordered_map does not move its
// elements.
const JsonMapper::Entry* JsonMapper::Find(std::type_index type) {
  auto& types = Types<Entry>();
  auto it = types.find(type);
  return it == types.end() ? nullptr : &it->second;
}

bool JsonMapper::IsRegistered(std::type_index type) { return Find(type) != nullptr; }

std::any JsonMapper::Read(std::string_view json, std::type_index type) {
  const Entry* entry = Find(type);
  // Checked before the null test, so even the text "null" throws for an unregistered type.
  if (!entry) throw JsonError("no JSON reader is registered for the type " + JsonUtil::ReadableTypeName(type));
  if (IsNullText(json)) return {};
  try {
    return entry->read(json);
  } catch (const nlohmann::json::exception& e) {
    // Callers of the hook know JsonError; the library's own errors never pass it.
    throw JsonError("cannot read JSON as " + JsonUtil::ReadableTypeName(type) + ": " + e.what());
  }
}

std::string JsonMapper::Write(const std::any& value) {
  if (!value.has_value()) return "null";
  const Entry* entry = Find(std::type_index(value.type()));
  // The writer is optional at registration, so an entry can exist with an empty write function.
  if (!entry || !entry->write)
    throw JsonError("no JSON writer is registered for the type " + JsonUtil::ReadableTypeName(value.type()));
  try {
    return entry->write(value);
  } catch (const nlohmann::json::exception& e) {
    throw JsonError("cannot write " + JsonUtil::ReadableTypeName(value.type()) + " as JSON: " + e.what());
  }
}

void JsonMapper::Install() {
  JsonUtil::Parse = &JsonMapper::Read;
  JsonUtil::Stringify = &JsonMapper::Write;
}

}  // namespace Vestan::Utils
