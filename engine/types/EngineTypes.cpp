/*
 * Announces the engine's component types in one call: UI, animation, render and skeleton types
 * through a function for each group, the audio and video components directly with the registry.
 */
#include "engine/types/EngineTypes.h"

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/skeleton/SkeletonTypes.h"
#include "engine/ui/UITypes.h"
#include "engine/video/VideoPlayer.h"

namespace Engine {

void RegisterEngineTypes() {
  RegisterUITypes();
  RegisterAnimationTypes();
  RegisterRenderTypes();
  RegisterSkeletonTypes();
  ComponentRegistry::Register<AudioSource>();
  ComponentRegistry::Register<VideoPlayer>();
}

}  // namespace Engine
