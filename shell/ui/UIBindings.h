#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::UI {

// Binds the scroll list, the labelled button, the check and the check group for the script.
// Needs the view bindings (controllers, pointer events) installed first.
class UIBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::UI
