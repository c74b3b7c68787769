#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::UI {

// Binds the widgets for the script: the flow layout group, rect relations and their types,
// the painting board and click-to-play.
class WidgetBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::UI
