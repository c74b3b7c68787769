#include "shell/support/Screenshot.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"

namespace Vestan::Support {

Engine::Rect Screenshot::ScreenRect() const {
  return {0, 0, static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}

bool Screenshot::HasCameras() const {
  return std::any_of(cameras.begin(), cameras.end(), [](const Engine::Ref<Engine::Camera>& c) { return bool(c); });
}

std::shared_ptr<Engine::Texture2D> Screenshot::GetTexture() { return GetTexture(ScreenRect()); }

std::shared_ptr<Engine::Texture2D> Screenshot::GetTexture(Engine::Rect) {
  if (!HasCameras()) return nullptr;
  // Rendering the cameras into a target and reading it back needs the renderer.
  Engine::Log::Error("[Screenshot] cameras cannot be captured: this build has no renderer");
  return nullptr;
}

std::shared_ptr<Engine::Sprite> Screenshot::GetSprite() { return GetSprite(ScreenRect()); }

std::shared_ptr<Engine::Sprite> Screenshot::GetSprite(Engine::Rect rect) {
  std::shared_ptr<Engine::Texture2D> texture = GetTexture(rect);
  if (!texture) return nullptr;
  return Engine::Sprite::Create(std::move(texture), rect, {0.5f, 0.5f});
}

}  // namespace Vestan::Support
