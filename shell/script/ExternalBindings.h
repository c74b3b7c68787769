#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::External {

// Binds the native activity bridge for the script, and routes the activity's texts to the game
// bridge from then on.
class ExternalBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::External
