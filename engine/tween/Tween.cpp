/*
 * Each To reads its start value once, wraps the interpolation in a closure over k, and registers
 * it with TweenRunner in a TweenState shared with the returned handle.
 */
#include "engine/tween/Tween.h"

#include <memory>

#include "engine/core/Error.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/TweenState.h"

namespace Engine {

namespace {
// Runs before the getter is called, so a missing setter fails here and not when the closure runs.
template <class Getter, class Setter>
void Check(const Getter& getter, const Setter& setter) {
  if (!getter) throw Error("Tween::To needs a getter, got none");
  if (!setter) throw Error("Tween::To needs a setter, got none");
}

TweenHandle Start(std::function<void(float)> apply, float duration) {
  auto state = std::make_shared<TweenState>(std::move(apply), duration);
  // Add comes first because the move below empties state.
  TweenRunner::Add(state);
  return TweenHandle(std::move(state));
}
}  // namespace

TweenHandle Tween::To(const TweenFloatGetter& getter, TweenFloatSetter setter, float endValue, float duration) {
  Check(getter, setter);
  float start = getter();
  // At k >= 1 endValue itself is set, free of rounding; going from 2 to 10, k = 0.25 sets 4.
  return Start([start, endValue,
                setter = std::move(setter)](float k) { setter(k >= 1 ? endValue : start + (endValue - start) * k); },
               duration);
}

TweenHandle Tween::To(const TweenColorGetter& getter, TweenColorSetter setter, Color endValue, float duration) {
  Check(getter, setter);
  Color start = getter();
  return Start([start, endValue,
                setter = std::move(setter)](float k) { setter(k >= 1 ? endValue : start + (endValue - start) * k); },
               duration);
}

}  // namespace Engine
