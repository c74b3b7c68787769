#include "engine/types/EngineTypes.h"

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UITypes.h"

namespace Engine {

void RegisterEngineTypes() {
  RegisterUITypes();
  RegisterAnimationTypes();
  RegisterRenderTypes();
  ComponentRegistry::Register<AudioSource>();
}

}  // namespace Engine
