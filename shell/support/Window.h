#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"
#include "shell/support/WindowBackup.h"

namespace Vestan::Support {

// Shows on its object (a 3D renderer or a UI graphic) what a shared render camera sees of one
// target. The target's renderers are moved onto renderLayer only for the one draw, so several
// windows can share a camera and each still sees only its own target.
class Window : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Window";
  using Backup = WindowBackup;
  template <class V>
  static void Fields(V& v) {
    v("renderCamera", &Window::renderCamera);
    v("renderTexture", &Window::renderTexture);
    v("material", &Window::material);
    v("renderLayer", &Window::renderLayer);
    v("cullingMask", &Window::cullingMask);
    v("targetObject", &Window::targetObject);
    v("targetBinding", &Window::targetBinding);
    v("interval", &Window::interval);
    v("waitFrames", &Window::waitFrames);
    v("duration", &Window::duration);
    v("stagger", &Window::stagger);
  }
  template <class V>
  static void PrivateFields(V& v) {
    v("_textureCopy", &Window::_textureCopy);
    v("_materialCopy", &Window::_materialCopy);
    v("_lastUpdate", &Window::_lastUpdate);
    v("_playTime", &Window::_playTime);
  }

  // Class-wide; the script may change them.
  static std::string _defaultCamera;
  static std::string _defaultRenderTexture;
  static std::string _defaultMaterial;
  static std::string _defaultMaterialInUI;

  Engine::Ref<Engine::Camera> renderCamera;
  std::shared_ptr<Engine::RenderTextureDescription> renderTexture;
  std::shared_ptr<Engine::Material> material;
  int renderLayer = 13;
  int cullingMask = 0x4800;
  Engine::Ref<Engine::SceneObject> targetObject;
  bool targetBinding = false;
  float interval = 0.033f;
  int waitFrames = 0;
  float duration = 0;
  bool stagger = false;

  void Monitoring(Engine::SceneObject* target, bool binding);
  void Copy(const Window& other) { SetMaterial(other._materialCopy); }
  const std::shared_ptr<Engine::Material>& GetMaterial() const { return _materialCopy; }
  // The window's own render target, whose picture its material shows; none before set-up.
  const std::shared_ptr<Engine::RenderTexture>& GetTextureCopy() const { return _textureCopy; }
  // The renderers of the last draw; none until the next draw after a target change or set-up.
  const std::optional<std::vector<WindowBackup>>& GetBackups() const { return _backups; }
  void SetMaterial(std::shared_ptr<Engine::Material> m);
  void Draw();
  // The caller owns the texture; none without a texture copy.
  std::shared_ptr<Engine::Texture2D> GenerateSnapshot(Engine::Rect rect);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  void SetUp();
  void TearDown();
  bool HasRenderer() const;

  // Owned: not saved, kept by unused-asset sweeps, released by the window itself.
  std::shared_ptr<Engine::RenderTexture> _textureCopy;
  std::shared_ptr<Engine::Material> _materialCopy;
  // Collected lazily; none until the next draw after a target change or set-up.
  std::optional<std::vector<WindowBackup>> _backups;
  float _lastUpdate = 0;
  float _playTime = 0;
};

}  // namespace Vestan::Support
