#pragma once

#include "engine/math/Color.h"
#include "engine/tween/TweenCallbacks.h"
#include "engine/tween/TweenHandle.h"

namespace Engine {

// Starts tweens: from the getter's value now to endValue over duration seconds of scaled frame
// time, handing every frame's value to the setter, with the default easing Ease::OutQuad. The
// first step comes in the tween phase of the frame it was started in (or of the next frame when
// started outside one); a duration of 0 or less ends at that step. A missing getter or setter
// is an Engine::Error.
class Tween {
 public:
  static TweenHandle To(const TweenFloatGetter& getter, TweenFloatSetter setter, float endValue, float duration);
  static TweenHandle To(const TweenColorGetter& getter, TweenColorSetter setter, Color endValue, float duration);
};

}  // namespace Engine
