#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan {

// Binds the network members the script uses: the HTTP facade, the request text scrambler and
// the engine's web request that the script builds for Network.Send.
class NetBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan
