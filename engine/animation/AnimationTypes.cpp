/*
 * Registers Animator with the component registry, the only type registered here.
 */
#include "engine/animation/AnimationTypes.h"

#include "engine/animation/Animator.h"
#include "engine/scene/ComponentRegistry.h"

namespace Engine {

void RegisterAnimationTypes() { ComponentRegistry::Register<Animator>(); }

}  // namespace Engine
