#pragma once

namespace Engine {
class ScriptDomain;
}

namespace App {

// Binds the drawing members the script uses: cameras, materials, render textures, pictures
// read back from a target and Graphics.Blit. Assets the script makes are held as loaded ones.
class RenderBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace App
