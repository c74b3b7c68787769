#pragma once

#include <string>

namespace Testing {

// A text as a Lua string literal, for test scripts that carry URLs or paths.
inline std::string LuaQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace Testing
