#pragma once

namespace Engine {

// Makes the skeletal animation types known to documents by name ("SkeletonGraphic"). Calling
// it again does nothing new.
void RegisterSkeletonTypes();

}  // namespace Engine
