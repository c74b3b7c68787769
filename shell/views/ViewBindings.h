#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan {

// Binds views, triggers (with the video trigger's Play and Stop), controllers and their
// enumerations for the script, and the bridge's StartView and CloseView of a view.
class ViewBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan
