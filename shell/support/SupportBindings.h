#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Support {

// Binds the support components' members that the script uses: the pack download, the
// language and its tables, the music player, the presentation helpers.
class SupportBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::Support
