#pragma once

#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Sets its canvas's scale factor so a UI laid out for a reference resolution fits the screen:
// ScaleWithScreenSize scales by the width's ratio, the height's, or a blend of the two
// (matchWidthOrHeight from 0 to 1, blended on a log scale); ConstantPixelSize keeps scaleFactor.
class CanvasScaler : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "CanvasScaler";
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  template <class V>
  static void Fields(V& v) {
    v("uiScaleMode", &CanvasScaler::mode_);
    v("referenceResolution", &CanvasScaler::referenceResolution_);
    v("matchWidthOrHeight", &CanvasScaler::match_);
    v("scaleFactor", &CanvasScaler::scaleFactor_);
  }

  ScaleMode GetScaleMode() const { return mode_; }
  void SetScaleMode(ScaleMode mode) { mode_ = mode; }
  Vector2 GetReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vector2 r) { referenceResolution_ = r; }
  float GetMatchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float m) { match_ = m; }
  float GetScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f) { scaleFactor_ = f; }

  // The factor the screen asks for now.
  float ComputeScaleFactor() const;
  // Gives the canvas on the same object that factor.
  void Apply();

  void OnEnable() override { Apply(); }
  void Update() override { Apply(); }

 private:
  ScaleMode mode_ = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution_{800, 600};
  float match_ = 0;
  float scaleFactor_ = 1;
};

}  // namespace Engine
