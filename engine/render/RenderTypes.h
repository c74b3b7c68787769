#pragma once

namespace Engine {

// Makes the rendering component types known to documents by name ("Camera", "MeshRenderer", ...).
void RegisterRenderTypes();

}  // namespace Engine
