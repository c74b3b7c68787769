#pragma once

#include <memory>

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Utils {

// Lets the JSON object mapper read and write script objects (Lua values) of a domain, so the
// JSON hooks and language tables work with script data.
class ScriptJsonSupport {
 public:
  static void Register(const std::shared_ptr<Engine::ScriptDomain>& domain);
};

}  // namespace Vestan::Utils
