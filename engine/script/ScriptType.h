#pragma once

#include <string>
#include <string_view>

#include "engine/script/LuaValue.h"
#include "engine/script/ScriptMethod.h"

namespace Engine {

// A type of a loaded code image: its full name and class table.
class ScriptType {
 public:
  ScriptType() = default;
  ScriptType(std::string fullName, LuaValue table) : fullName_(std::move(fullName)), table_(std::move(table)) {}

  explicit operator bool() const { return !table_.IsNone(); }
  const std::string& FullName() const { return fullName_; }
  const LuaValue& Table() const { return table_; }

  // The function of that name whose declared parameter count matches (a vararg function
  // matches any count from its fixed parameters up), on the class table or inherited through
  // its metatable's __index chain, nearest first; none when there is no such function.
  ScriptMethod GetMethod(std::string_view name, int parameterCount) const;

 private:
  std::string fullName_;
  LuaValue table_;
};

}  // namespace Engine
