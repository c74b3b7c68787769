/*
 * Adds SkeletonGraphic, the one type registered here, to the shared ComponentRegistry.
 */
#include "engine/skeleton/SkeletonTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/skeleton/SkeletonGraphic.h"

namespace Engine {

void RegisterSkeletonTypes() { ComponentRegistry::Register<SkeletonGraphic>(); }

}  // namespace Engine
