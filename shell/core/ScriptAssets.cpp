#include "shell/core/ScriptAssets.h"

#include "engine/assets/Resources.h"

namespace Vestan::Core {

std::function<void(std::shared_ptr<Engine::Texture2D>)> ScriptAssets::TextureHandOff(
    std::function<void(std::shared_ptr<Engine::Texture2D>)> success, std::function<void(std::string)> fail,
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
    if (success) success(Made(std::move(texture)));
  };
}

void ScriptAssets::Track(const std::shared_ptr<Engine::Asset>& asset) { Engine::Resources::Track(asset); }

}  // namespace Vestan::Core
