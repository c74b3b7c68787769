/*
 * Turns the screen's extra height into shared static offsets that components apply to their
 * rectangles in Awake. Compute therefore has to run before those components wake. A call that
 * finds no inset leaves the values of an earlier call in place.
 */
#include "shell/support/MobileAdaptation.h"

#include <cmath>
#include <limits>

#include "engine/core/ResetRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/ui/UIRect.h"

namespace Vestan::Support {

bool MobileAdaptation::enable = false;
Engine::Vector2 MobileAdaptation::offsetMin;
Engine::Vector2 MobileAdaptation::offsetMax;

namespace {
const bool kResetRegistered = Engine::ResetRegistry::Add("MobileAdaptation", [] {
  MobileAdaptation::enable = false;
  MobileAdaptation::offsetMin = {};
  MobileAdaptation::offsetMax = {};
});
}  // namespace

int32_t MobileAdaptation::Compute(float ratio) {
  // The negated comparison also rejects NaN.
  if (!(ratio > 0)) return 0;
  float a = static_cast<float>(Engine::Screen::height()) / static_cast<float>(Engine::Screen::width());
  if (!(ratio < a)) return 0;
  // Kept inside 32 bits for absurd screens.
  double inset = std::ceil(static_cast<double>((a - ratio) * 720 * 0.5f));
  int32_t result =
      inset >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(inset);
  if (result > 0) {
    enable = true;
    offsetMin.y = static_cast<float>(result);
    offsetMax.y = -static_cast<float>(result);
  }
  return result;
}

void MobileAdaptation::Awake() {
  if (!enable) return;
  if (auto* rect = dynamic_cast<Engine::UIRect*>(GetTransform())) {
    rect->SetOffsetMin(offsetMin);
    rect->SetOffsetMax(offsetMax);
  }
}

}  // namespace Vestan::Support
