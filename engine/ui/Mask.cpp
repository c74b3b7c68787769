/*
 * Tests points against the mask's rectangle; without a UIRect, the mask clips nothing.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/UIRect.h"

namespace Engine {

bool Mask::ContainsScreenPoint(Vector2 screenPoint) const {
  auto* rect = dynamic_cast<UIRect*>(GetTransform());
  return !rect || rect->ContainsScreenPoint(screenPoint);
}

}  // namespace Engine
