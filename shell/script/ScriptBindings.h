#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan {

// Binds the script host's members that the script uses (the bridge `Game`).
class ScriptBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan
