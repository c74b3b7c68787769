#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Support {

// Binds the screenshot, texture scaling, the stamp picture, the easter egg and the frame
// counter for the script.
class CaptureBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::Support
