#pragma once

namespace Engine {
class ScriptDomain;
}

namespace App {

// Binds the network members the script uses: the HTTP facade, the request text scrambler and
// the engine's web request that the script builds for Network.Send. It lives above the network
// module so that downloaded textures reach the script through ScriptAssets like every asset.
class NetBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace App
