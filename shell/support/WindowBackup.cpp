/*
 * Walks the target's hierarchy to record the layers a draw will change, and writes them back
 * afterwards. An inactive object ends its whole branch.
 */
#include "shell/support/WindowBackup.h"

#include "engine/render/Renderer.h"

namespace Vestan::Support {

namespace {
void Collect(Engine::SceneObject& object, int cullingMask, std::vector<WindowBackup>& out) {
  if (!object.IsActiveInHierarchy()) return;
  for (auto* renderer : object.GetComponents<Engine::Renderer>()) {
    if (!renderer->IsEnabled() || renderer->IsDestroyPending()) continue;
    int layer = object.GetLayer();
    // The remainder keeps the shift within 0 to 31: layer -1 tests bit 31. A mask of 0x4800 admits
    // layers 11 and 14.
    if (static_cast<uint32_t>(cullingMask) & (1u << (((layer % 32) + 32) % 32))) out.emplace_back(&object);
  }
  for (const auto& child : object.GetTransform()->Children()) Collect(*child, cullingMask, out);
}
}  // namespace

std::vector<WindowBackup> WindowBackup::Create(Engine::SceneObject* targetObject, int cullingMask) {
  std::vector<WindowBackup> backups;
  if (targetObject) Collect(*targetObject, cullingMask, backups);
  return backups;
}

void WindowBackup::RestoreAll(const std::vector<WindowBackup>& backups) {
  for (const auto& b : backups)
    if (auto* t = b.Target.Get()) t->SetLayer(b._layer);
}

}  // namespace Vestan::Support
