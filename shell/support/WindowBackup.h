#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::Support {

// One scene object taking part in a window's draw, with the layer it had when recorded.
class WindowBackup {
 public:
  template <class V>
  static void Fields(V& v) {
    v("_layer", &WindowBackup::_layer);
    v("Target", &WindowBackup::Target);
  }

  WindowBackup() = default;
  explicit WindowBackup(Engine::SceneObject* target) : Target(target), _layer(target ? target->GetLayer() : 0) {}

  Engine::Ref<Engine::SceneObject> Target;

  // The objects of the live renderers under targetObject (itself included, hierarchy order)
  // whose layer bit is in cullingMask.
  static std::vector<WindowBackup> Create(Engine::SceneObject* targetObject, int cullingMask);
  // Every target back on its recorded layer; destroyed targets are passed over.
  static void RestoreAll(const std::vector<WindowBackup>& backups);

 private:
  int _layer = 0;
};

}  // namespace Vestan::Support
