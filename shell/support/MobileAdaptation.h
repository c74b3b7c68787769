#pragma once

#include <cstdint>
#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// Fits a UI laid out for a reference aspect ratio to taller screens. Compute derives a top and
// bottom inset from the screen once; every component created afterwards gives its own UI
// rectangle those offsets. Components created before Compute are left as they are.
class MobileAdaptation : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "MobileAdaptation";

  // Set by Compute when there is an inset.
  static bool enable;
  static Engine::Vector2 offsetMin;
  static Engine::Vector2 offsetMax;

  // ratio is the reference height / width (16 / 9, say). Returns the inset in units of a canvas
  // 720 wide: half the extra height of the screen, rounded up; 0 when the screen is not taller.
  static int32_t Compute(float ratio);

  void Awake() override;
};

}  // namespace Vestan::Support
