#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

namespace Vestan::Support {

// Turns its object every frame: in 2D mode to the camera's orientation (ratio of it), in 3D
// mode horizontally away from the world origin, which faces a camera turning there.
class Billboard : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Billboard";
  template <class V>
  static void Fields(V& v) {
    v("targetCamera", &Billboard::targetCamera);
    v("is2d", &Billboard::is2d);
    v("ratio", &Billboard::ratio);
  }

  // The main camera's when none is configured.
  Engine::Ref<Engine::Transform> targetCamera;
  bool is2d = true;
  float ratio = 1;

  void LookAt();

  void Start() override;
  void Update() override;
};

}  // namespace Vestan::Support
