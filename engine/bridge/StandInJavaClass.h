#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/JavaClassBackend.h"

namespace Engine {

// A Java class played by C++: gets the method name and the texts, returns a text or none (null).
// To say "no such method" it throws JavaMethodNotFound (JavaMethodNotFound::Of gives the standard
// text); any other exception it throws stands for a Java exception.
using JavaStandIn =
    std::function<std::optional<std::string>(const std::string& method, const std::vector<std::string>& args)>;

class StandInJavaClass : public JavaClassBackend {
 public:
  StandInJavaClass(std::string className, JavaStandIn call);
  std::optional<std::string> CallStatic(const std::string& method, const std::vector<std::string>& args) override;

 private:
  std::string className_;
  JavaStandIn call_;
};

}  // namespace Engine
