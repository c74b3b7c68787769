/*
 * Finds the component a fit acts on: a set target wins, otherwise the owner's graphic is looked up
 * and remembered.
 */
#include "shell/support/MobileLowFit.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace Vestan::Support {

Engine::Behaviour* MobileLowFit::GetTarget(const Engine::SceneObject* owner) {
  if (!target && owner) {
    if (auto* graphic = owner->GetComponent<Engine::Graphic>()) target = graphic;
  }
  return target.Get();
}

}  // namespace Vestan::Support
