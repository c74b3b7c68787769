#pragma once

namespace Engine {

// Makes the rendering component types known to documents by name ("Camera").
void RegisterRenderTypes();

}  // namespace Engine
