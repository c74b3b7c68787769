#pragma once

namespace Engine {

// Makes the animation component types known to documents by name ("Animator").
void RegisterAnimationTypes();

}  // namespace Engine
