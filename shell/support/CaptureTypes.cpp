/*
 * Enters each capture component in the engine's registry by type; another component would need its
 * own line here.
 */
#include "shell/support/CaptureTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "shell/support/Egg.h"
#include "shell/support/FPS.h"
#include "shell/support/Screenshot.h"

namespace Vestan::Support {

void RegisterCaptureTypes() {
  Engine::ComponentRegistry::Register<Egg>();
  Engine::ComponentRegistry::Register<FPS>();
  Engine::ComponentRegistry::Register<Screenshot>();
}

}  // namespace Vestan::Support
