#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Support {

// Binds the members of the presentation helpers that the script uses: the material setter,
// the swipe motions, the layering and facing helpers and the device fitting.
class PresentationBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::Support
