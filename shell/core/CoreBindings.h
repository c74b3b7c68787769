#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Core {

// Binds the content store's members that the script uses: the loader and the asset-bundle store.
class CoreBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::Core
