/*
 * Caches one detached object per template, by instance id, and hands out references to it. A
 * reference from Of ends with Clear or an engine reset, since both destroy the cached objects. A
 * read that throws leaves no entry behind.
 */
#include "shell/core/TemplatePrototypes.h"

#include <unordered_map>

#include "engine/core/ResetRegistry.h"

namespace Vestan::Core {

namespace {
struct Entry {
  std::weak_ptr<Engine::ObjectTemplate> prefab;
  std::unique_ptr<Engine::SceneObject> prototype;
};

// By the template's instance id, which is never reused in a run.
std::unordered_map<int32_t, Entry>& Prototypes() {
  static std::unordered_map<int32_t, Entry> prototypes;
  static bool registered = Engine::ResetRegistry::Add("TemplatePrototypes", [] { prototypes.clear(); });
  (void)registered;
  return prototypes;
}
}  // namespace

const Engine::SceneObject& TemplatePrototypes::Of(const std::shared_ptr<Engine::ObjectTemplate>& prefab,
                                                  const Engine::Document::AssetResolver& assets) {
  auto& prototypes = Prototypes();
  Entry& entry = prototypes[prefab->GetInstanceID()];
  // An expired weak pointer locks to null and so never equals the template passed in; its old
  // prototype is then replaced by a new read.
  if (!entry.prototype || entry.prefab.lock() != prefab) {
    entry.prototype.reset();
    try {
      entry.prototype = Engine::Document::ReadTemplate(prefab->document(), prefab->GetName(), assets);
    } catch (...) {
      // The index above has already made an empty entry, which Count would otherwise include.
      prototypes.erase(prefab->GetInstanceID());
      throw;
    }
    entry.prefab = prefab;
  }
  return *entry.prototype;
}

void TemplatePrototypes::Clear() { Prototypes().clear(); }

size_t TemplatePrototypes::Count() { return Prototypes().size(); }

}  // namespace Vestan::Core
