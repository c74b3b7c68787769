#pragma once

namespace Engine {
class ScriptDomain;
}

namespace Vestan::Support {

// Binds the presentation helpers that draw through cameras of their own: the render window,
// the camera blur, the projector shadow and the mirror.
class SurfaceBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace Vestan::Support
