#include "shell/core/ScriptAssets.h"

#include <algorithm>
#include <unordered_map>

#include "engine/assets/Resources.h"
#include "engine/core/ResetRegistry.h"

namespace Vestan::Core {

namespace {
struct Given {
  std::unordered_map<int32_t, std::weak_ptr<Engine::Asset>> byId;
  size_t pruneAt = 256;
};

Given& Assets() {
  static Given given;
  static bool registered = Engine::ResetRegistry::Add("ScriptAssets", [] { given = Given(); });
  (void)registered;
  return given;
}
}  // namespace

std::function<void(std::shared_ptr<Engine::Texture2D>)> ScriptAssets::TextureHandOff(
    std::function<void(Engine::Texture2D*)> success, std::function<void(std::string)> fail,
    std::shared_ptr<Engine::MemoryAccount> memory) {
  return [success = std::move(success), fail = std::move(fail),
          memory = std::move(memory)](std::shared_ptr<Engine::Texture2D> texture) {
    if (texture) {
      try {
        texture->ChargeTo(memory);
      } catch (const Engine::MemoryLimitError& e) {
        if (fail) fail(e.what());
        return;
      }
    }
    if (success) success(Give(texture, HeldBy::Engine));
  };
}

void ScriptAssets::Track(const std::shared_ptr<Engine::Asset>& asset) { Engine::Resources::Track(asset); }

void ScriptAssets::Remember(const std::shared_ptr<Engine::Asset>& asset) {
  Given& given = Assets();
  given.byId[asset->GetInstanceID()] = asset;
  if (given.byId.size() < given.pruneAt) return;
  // Freed assets leave expired entries; drop them once the map has doubled.
  std::erase_if(given.byId, [](const auto& entry) { return entry.second.expired(); });
  given.pruneAt = std::max<size_t>(256, given.byId.size() * 2);
}

std::shared_ptr<Engine::Asset> ScriptAssets::Find(const Engine::Asset* asset) {
  if (!asset) return nullptr;
  if (auto owner = std::dynamic_pointer_cast<Engine::Asset>(const_cast<Engine::Asset*>(asset)->SharedHandle()))
    return owner;
  Given& given = Assets();
  auto it = given.byId.find(asset->GetInstanceID());
  if (it == given.byId.end()) return nullptr;
  std::shared_ptr<Engine::Asset> owner = it->second.lock();
  return owner.get() == asset ? owner : nullptr;
}

}  // namespace Vestan::Core
