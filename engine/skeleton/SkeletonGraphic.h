#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/SkeletonData.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/ui/MeshGraphic.h"

namespace Engine {

// A skeletal 2D animation shown as a UI graphic: the stand-in for a skeletal runtime. It draws
// its rectangle in its colour and plays the animations of its skeleton data on its animation
// state, timed by their lengths. While live, the state moves on by the frame's scaled time
// times timeScale, after the frame's updates.
//
// The state is set up at creation, and again when the skeleton data is changed: its tracks are
// cleared and the starting animation, when one is named, is set on track 0. Handlers of the
// state's events stay subscribed across these.
class SkeletonGraphic : public MeshGraphic {
 public:
  static constexpr std::string_view TypeName = "SkeletonGraphic";
  template <class V>
  static void Fields(V& v) {
    Graphic::Fields(v);
    v("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset);
    v("startingAnimation", &SkeletonGraphic::startingAnimation);
    v("startingLoop", &SkeletonGraphic::startingLoop);
    v("timeScale", &SkeletonGraphic::timeScale);
  }

  std::shared_ptr<SkeletonData> skeletonDataAsset;
  std::string startingAnimation;
  bool startingLoop = false;
  float timeScale = 1;

  // The state, set up first when it is not yet or the skeleton data changed.
  AnimationState& GetAnimationState();
  // Sets the state up from the skeleton data now. An unknown starting animation is a warning.
  void Initialize();

  void Awake() override;
  void LateUpdate() override;

 private:
  bool NeedsInitialize() const { return !initialized_ || state_.GetData() != skeletonDataAsset; }

  AnimationState state_;
  bool initialized_ = false;
};

}  // namespace Engine
