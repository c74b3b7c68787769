/*
 * Binds a class name to its backend once, at construction, and forwards calls to it. Empty class
 * and method names are refused here, so OpenClass and the backends are not given one.
 */
#include "engine/bridge/JavaClass.h"

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaError.h"

namespace Engine {

JavaClass::JavaClass(std::string className) : name_(std::move(className)) {
  if (name_.empty()) throw JavaClassNotFound("Java class name is empty");
  backend_ = JavaBridge::OpenClass(name_);
}

std::optional<std::string> JavaClass::CallStatic(const std::string& method,
                                                 const std::vector<std::string>& args) const {
  if (method.empty()) throw JavaMethodNotFound("Java method name is empty (class '" + name_ + "')");
  return backend_->CallStatic(method, args);
}

}  // namespace Engine
