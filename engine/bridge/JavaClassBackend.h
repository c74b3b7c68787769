#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a JavaClass handle calls into: a registered stand-in or a class in the Java VM.
class JavaClassBackend {
 public:
  virtual ~JavaClassBackend() = default;
  // Calls `static String method(String, ...)` with one text per argument; none when it returns
  // null. Throws JavaMethodNotFound or JavaException.
  virtual std::optional<std::string> CallStatic(const std::string& method, const std::vector<std::string>& args) = 0;
};

}  // namespace Engine
