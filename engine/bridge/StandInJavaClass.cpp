#include "engine/bridge/StandInJavaClass.h"

#include "engine/bridge/JavaError.h"

namespace Engine {

StandInJavaClass::StandInJavaClass(std::string className, JavaStandIn call)
    : className_(std::move(className)), call_(std::move(call)) {}

std::optional<std::string> StandInJavaClass::CallStatic(const std::string& method,
                                                        const std::vector<std::string>& args) {
  try {
    return call_(method, args);
  } catch (const JavaError&) {
    throw;
  } catch (const std::exception& e) {
    // The same shape as a Java exception from the VM, so callers handle one kind of failure.
    throw JavaException(e.what());
  }
}

}  // namespace Engine
