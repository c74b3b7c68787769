/*
 * Drives state_ from the component's lifecycle: Awake sets it up, and LateUpdate advances it
 * through GetAnimationState, which sets it up again first if the asset was swapped.
 */
#include "engine/skeleton/SkeletonGraphic.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

AnimationState& SkeletonGraphic::GetAnimationState() {
  if (NeedsInitialize()) Initialize();
  return state_;
}

void SkeletonGraphic::Initialize() {
  // Set before the early returns, so a missing asset or an unknown starting animation still counts
  // as set up.
  initialized_ = true;
  state_.SetData(skeletonDataAsset);
  state_.ClearTracks();
  if (startingAnimation.empty() || !skeletonDataAsset) return;
  if (!skeletonDataAsset->FindAnimation(startingAnimation)) {
    Log::WarningFormat("SkeletonGraphic on '{0}': skeleton data '{1}' has no starting animation '{2}'",
                       GetSceneObject() ? GetSceneObject()->GetName() : std::string("?"), skeletonDataAsset->GetName(),
                       startingAnimation);
    return;
  }
  state_.SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonGraphic::Awake() { Initialize(); }

void SkeletonGraphic::LateUpdate() { GetAnimationState().Update(Time::deltaTime() * timeScale); }

}  // namespace Engine
