/*
 * Registers the rendering components with ComponentRegistry, one call per type, so a new component
 * type has to be added to this list to be registered along with them.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"

namespace Engine {

void RegisterRenderTypes() {
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<MeshFilter>();
  ComponentRegistry::Register<MeshRenderer>();
  ComponentRegistry::Register<SpriteRenderer>();
  ComponentRegistry::Register<Projector>();
}

}  // namespace Engine
