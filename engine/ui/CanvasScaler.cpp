/*
 * Works out a factor from the screen size on enable and every Update, and passes it to a root
 * canvas on the same object.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace Engine {

float CanvasScaler::ComputeScaleFactor() const {
  if (mode_ == ScaleMode::ConstantPixelSize) return scaleFactor_ > 0 ? scaleFactor_ : 1;
  if (!(referenceResolution_.x > 0) || !(referenceResolution_.y > 0)) return 1;
  float logWidth = std::log2(Screen::width() / referenceResolution_.x);
  float logHeight = std::log2(Screen::height() / referenceResolution_.y);
  float t = std::clamp(match_, 0.0f, 1.0f);
  // With reference 800x600, screen 1600x600 and match 0.5, the logs 1 and 0 blend to 0.5, giving
  // about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * t);
}

void CanvasScaler::Apply() {
  auto* canvas = GetSceneObject()->GetComponent<Canvas>();
  if (!canvas || !canvas->IsRootCanvas()) return;
  float factor = ComputeScaleFactor();
  // SetScaleFactor throws on zero, which a zero-sized screen can yield here.
  if (factor > 0 && std::isfinite(factor) && factor != canvas->GetScaleFactor()) canvas->SetScaleFactor(factor);
}

}  // namespace Engine
