/*
 * Applies a list of fits when enabled and reverts it when disabled, both through Apply. Awake
 * matches the enabled state to the class-wide mode, so the mode has to be set before the
 * components are created.
 */
#include "shell/support/MobileLowEnd.h"

#include "engine/assets/Material.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace Vestan::Support {

bool MobileLowEnd::enable = false;

namespace {
const bool kResetRegistered = Engine::ResetRegistry::Add("MobileLowEnd", [] { MobileLowEnd::enable = false; });
}  // namespace

void MobileLowEnd::Awake() {
  if (IsEnabled() != enable) SetEnabled(enable);
}

void MobileLowEnd::OnEnable() { Apply(true); }
void MobileLowEnd::OnDisable() { Apply(false); }

void MobileLowEnd::Apply(bool lowEnd) {
  for (auto& fit : fits) {
    if (fit.type == MobileLowFitType::disableBehaviour) {
      Engine::Behaviour* target = fit.target.Get();
      if (!target) continue;
      // Switching itself would re-enter this loop without end.
      if (target == this) {
        Engine::Log::WarningFormat("[MobileLowEnd] '{0}' lists itself as a component to switch off; skipped",
                                   GetSceneObject()->GetName());
        continue;
      }
      // The undo switches the target on whatever state it had before.
      target->SetEnabled(!lowEnd);
      continue;
    }
    auto* graphic = dynamic_cast<Engine::Graphic*>(fit.GetTarget(GetSceneObject()));
    if (!graphic) continue;
    if (lowEnd) {
      // fit is a reference into fits, so the material stored here is still there when the undo
      // needs it.
      fit.copy = graphic->GetMaterial();
      // A value that is not a material casts to null, which the graphic is then given.
      graphic->SetMaterial(std::dynamic_pointer_cast<Engine::Material>(fit.value));
    } else {
      graphic->SetMaterial(std::dynamic_pointer_cast<Engine::Material>(fit.copy));
    }
  }
}

}  // namespace Vestan::Support
