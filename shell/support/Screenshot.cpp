/*
 * Renders a list of cameras into one temporary target and reads the pixels back into a new texture
 * or sprite. The sprite calls build on GetTexture(rect), and the calls without a rectangle use the
 * whole screen. CaptureScope holds the state that the capture disturbs, namely the cameras'
 * targets and the active target, and puts it back before the temporary target is released.
 */
#include "shell/support/Screenshot.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace Vestan::Support {

namespace {
using Engine::Camera;
using Engine::RenderTextureDescription;

// Gives the cameras and the active target back what they had, also when drawing fails.
class CaptureScope {
 public:
  // The targets are read here, before the capture changes any of them. A camera listed twice is
  // therefore stored twice with the same original target, and restoring it twice does no harm.
  explicit CaptureScope(const std::vector<Engine::Ref<Camera>>& cameras) : before_(Engine::RenderTexture::active()) {
    for (const auto& c : cameras)
      if (c) targets_.push_back({c, c->GetTargetTexture()});
  }
  ~CaptureScope() {
    // A camera that drew into a texture of its own before keeps drawing there.
    for (auto& [camera, target] : targets_)
      if (camera) camera->SetTargetTexture(target);
    Engine::RenderTexture::SetActive(before_);
  }
  // A copy would restore the same state a second time, possibly after it had been changed again.
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  std::shared_ptr<RenderTextureDescription> before_;
  std::vector<std::pair<Engine::Ref<Camera>, std::shared_ptr<RenderTextureDescription>>> targets_;
};
}  // namespace

Engine::Rect Screenshot::ScreenRect() const {
  return {0, 0, static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}

bool Screenshot::HasCameras() const {
  // Entries that refer to nothing do not count, so a list made up of them is treated like an empty
  // one.
  return std::any_of(cameras.begin(), cameras.end(), [](const Engine::Ref<Camera>& c) { return bool(c); });
}

std::shared_ptr<Engine::Texture2D> Screenshot::GetTexture() { return GetTexture(ScreenRect()); }

std::shared_ptr<Engine::Texture2D> Screenshot::GetTexture(Engine::Rect rect) {
  if (!HasCameras()) return nullptr;
  // Fractions are cut off: a 640.9 x 0.5 rectangle becomes 640 x 0 and is refused below.
  int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
  if (width <= 0 || height <= 0) {
    Engine::Log::Error(
        Engine::Log::Format("[Screenshot] nothing to capture in a {0} x {1} rectangle", rect.width, rect.height));
    return nullptr;
  }
  auto target = std::make_shared<Engine::RenderTexture>(width, height, -1);
  std::shared_ptr<Engine::Texture2D> texture;
  try {
    // A copy: drawing may run code that changes the list.
    const std::vector<Engine::Ref<Camera>> list = cameras;
    // The scope sits inside the try block so that its destructor runs before target is released,
    // also when an exception leaves the block.
    CaptureScope scope(list);
    // Each camera draws over what the ones before it left, with its own clear settings.
    for (const auto& camera : list) {
      if (!camera) continue;
      camera->SetTargetTexture(target);
      camera->Render();
    }
    Engine::RenderTexture::SetActive(target);
    texture = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGB24, false);
    Engine::Graphics::ReadPixels(*texture, rect, 0, 0);
    texture->Apply();
  } catch (const std::exception& e) {
    Engine::Log::Error(Engine::Log::Format("[Screenshot] the cameras cannot be captured: {0}", e.what()));
    texture = nullptr;
  }
  target->Release();
  return texture;
}

std::shared_ptr<Engine::Sprite> Screenshot::GetSprite() { return GetSprite(ScreenRect()); }

std::shared_ptr<Engine::Sprite> Screenshot::GetSprite(Engine::Rect rect) {
  std::shared_ptr<Engine::Texture2D> texture = GetTexture(rect);
  if (!texture) return nullptr;
  return Engine::Sprite::Create(std::move(texture), rect, {0.5f, 0.5f});
}

}  // namespace Vestan::Support
