#pragma once

#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "shell/support/MobileLowFitType.h"

namespace Engine {
class SceneObject;
}

namespace Vestan::Support {

// One change low-end mode makes: give a UI graphic a cheaper material (value), or switch a
// component off (target). copy keeps the graphic's material to restore.
struct MobileLowFit {
  template <class V>
  static void Fields(V& v) {
    v("type", &MobileLowFit::type);
    v("target", &MobileLowFit::target);
    v("value", &MobileLowFit::value);
    v("copy", &MobileLowFit::copy);
  }

  MobileLowFitType type = MobileLowFitType::replaceMaterial;
  Engine::Ref<Engine::Behaviour> target;
  std::shared_ptr<Engine::Asset> value;
  std::shared_ptr<Engine::Asset> copy;

  // The target; when none is set, the owner's UI graphic becomes it.
  Engine::Behaviour* GetTarget(const Engine::SceneObject* owner);
};

}  // namespace Vestan::Support
