#pragma once

namespace Engine {

// Registers every engine component type that documents and the script create by name: UI,
// animation, cameras, audio, video. Calling it again does nothing new.
void RegisterEngineTypes();

}  // namespace Engine
