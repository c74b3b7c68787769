#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"

namespace Engine {

void RegisterRenderTypes() { ComponentRegistry::Register<Camera>(); }

}  // namespace Engine
