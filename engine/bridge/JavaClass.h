#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge/JavaClassBackend.h"

namespace Engine {

// A handle of a Java class by its fully qualified name ("com.vestan.tavro.Bridge"): a registered
// stand-in or the class in the Java VM (see JavaBridge). Copies share the class. Main thread only.
class JavaClass {
 public:
  // Throws JavaClassNotFound naming the class (and JavaError when the Java VM cannot start).
  explicit JavaClass(std::string className);

  const std::string& GetName() const { return name_; }
  // Calls `static String method(String, ...)` with one text per argument and waits for it.
  // None when it returns null. Throws JavaMethodNotFound, or JavaException with the text of
  // what the method threw.
  std::optional<std::string> CallStatic(const std::string& method, const std::vector<std::string>& args = {}) const;

 private:
  std::string name_;
  std::shared_ptr<JavaClassBackend> backend_;
};

}  // namespace Engine
