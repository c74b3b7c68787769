#pragma once

#include <string_view>

namespace Engine {

// Programs for surfaces that show another camera's picture: a projected single-channel shadow
// and a planar mirror. Registered on first need; registering again changes nothing.
class SurfaceShaders {
 public:
  // Multiplies the receivers by _Color where the red channel of _ShadowTex (seen from the
  // projector) is below 1; 1 is the cleared, caster-free value.
  static constexpr std::string_view kProjectorShadow = "Projector/Shadow";
  // Shows _ReflectionTex at the fragment's own place on the screen, times _Color.
  static constexpr std::string_view kMirrorReflection = "Mirror/Reflection";
  static void Register();
};

}  // namespace Engine
