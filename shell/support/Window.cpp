/*
 * Shows a target object as a picture on this object's renderer or UI graphic. Awake fills in a
 * missing camera, texture or material, SetUp makes private copies of the texture and the material,
 * and LateUpdate decides when Draw renders the target into the texture copy. TearDown drops the
 * copies, and without _materialCopy LateUpdate does nothing. Monitoring changes the target at run
 * time and restarts the timing.
 */
#include "shell/support/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "shell/core/Loader.h"

namespace Vestan::Support {

namespace {
constexpr const char* kDefaultCamera = "Global/RenderCamera";
constexpr const char* kDefaultRenderTexture = "Publics/Textures/RenderTextrue.renderTexture";
constexpr const char* kDefaultMaterial = "DefaultRender";
constexpr const char* kDefaultMaterialInUI = "DefaultUI";

// Scripts can change these four names, so the reset puts them back to the constants that also
// initialise them.
const bool kResetRegistered = Engine::ResetRegistry::Add("Window", [] {
  Window::_defaultCamera = kDefaultCamera;
  Window::_defaultRenderTexture = kDefaultRenderTexture;
  Window::_defaultMaterial = kDefaultMaterial;
  Window::_defaultMaterialInUI = kDefaultMaterialInUI;
});

const auto kOwned = Engine::HideFlags::DontSave | Engine::HideFlags::DontUnloadUnusedAsset;
}  // namespace

std::string Window::_defaultCamera = kDefaultCamera;
std::string Window::_defaultRenderTexture = kDefaultRenderTexture;
std::string Window::_defaultMaterial = kDefaultMaterial;
std::string Window::_defaultMaterialInUI = kDefaultMaterialInUI;

bool Window::HasRenderer() const { return GetComponent<Engine::Renderer>() != nullptr; }

// Values already set are kept. The default material depends on whether the object has a renderer
// or is shown by the UI. A camera that is not found stays null, and SetUp then makes no copies.
void Window::Awake() {
  (void)kResetRegistered;
  if (!renderCamera) {
    Engine::SceneObject* holder = Engine::SceneObject::Find(_defaultCamera);
    renderCamera = holder ? holder->GetComponent<Engine::Camera>() : nullptr;
  }
  if (!renderTexture)
    renderTexture = Core::Loader::Load<Engine::RenderTextureDescription>(_defaultRenderTexture, "publics");
  if (!material) material = Core::Loader::LoadMaterial(HasRenderer() ? _defaultMaterial : _defaultMaterialInUI);
}

void Window::OnEnable() { SetUp(); }
void Window::OnDisable() { TearDown(); }

// A target that is not bound to this window is left in the world.
void Window::OnDestroy() {
  if (!targetBinding || !targetObject) return;
  Engine::World::Current().Destroy(targetObject.Get());
  targetObject = nullptr;
}

// A bound target is switched on even if the window then lacks a camera or a texture. The copies
// keep this window's picture and texture link out of the shared originals.
void Window::SetUp() {
  Engine::SceneObject* target = targetObject.Get();
  if (targetBinding && target && !target->IsActive()) target->SetActive(true);
  if (!renderCamera || !renderTexture || !target) return;
  // Nothing to copy: no copies, so no draw ticks, as for a missing camera.
  if (!material) {
    Engine::Log::ErrorFormat("Window {}: no material to show the picture with; it draws nothing",
                             GetSceneObject()->GetName());
    return;
  }
  _backups.reset();
  _textureCopy = Engine::RenderTexture::FromDescription(*renderTexture);
  _textureCopy->hideFlags = kOwned;
  _materialCopy = material->Copy();
  _materialCopy->hideFlags = kOwned;
  _materialCopy->SetRenderTexture(Engine::Material::kMainTexture, _textureCopy);
  SetMaterial(_materialCopy);
}

// The renderer or graphic may still hold the material copy, so its texture link is cut before the
// texture is released.
void Window::TearDown() {
  Engine::SceneObject* target = targetObject.Get();
  if (targetBinding && target && target->IsActive()) target->SetActive(false);
  if (_materialCopy) _materialCopy->SetRenderTexture(Engine::Material::kMainTexture, nullptr);
  _materialCopy.reset();
  if (_textureCopy) _textureCopy->Release();
  _textureCopy.reset();
}

// A renderer wins over a graphic; with neither, the call has no effect.
void Window::SetMaterial(std::shared_ptr<Engine::Material> m) {
  if (auto* renderer = GetComponent<Engine::Renderer>())
    renderer->SetMaterial(std::move(m));
  else if (auto* graphic = GetComponent<Engine::Graphic>())
    graphic->SetMaterial(std::move(m));
}

// Without copies the window is set up afresh, and targetBinding is cleared first so that TearDown
// and SetUp do not switch the new target off and on. With copies in place it drops the old
// target's backups and lets at least one tick pass before drawing.
void Window::Monitoring(Engine::SceneObject* target, bool binding) {
  targetObject = target;
  if (!_materialCopy) {
    targetBinding = false;
    TearDown();
    SetUp();
  } else {
    _backups.reset();
    if (waitFrames == 0) waitFrames = 1;
  }
  _playTime = 0;
  targetBinding = binding;
  if (stagger) {
    // The phase lies between 0 and interval, so windows started together do not all draw in the
    // same frame. With interval 0.5 and a draw of 500000 it is 0.25: started at time 10, the first
    // tick comes at 10.75.
    float phase = static_cast<float>(Engine::Random::Range(0, 1000001)) / 1000000.0f * interval;
    _lastUpdate = static_cast<float>(Engine::Time::time()) + phase;
  } else {
    // The lowest float makes the elapsed time huge, so the next LateUpdate passes the interval
    // check at once.
    _lastUpdate = std::numeric_limits<float>::lowest();
  }
}

void Window::LateUpdate() {
  if (!_materialCopy) return;
  double now = Engine::Time::time();
  if (now - static_cast<double>(_lastUpdate) < interval) return;
  _lastUpdate = static_cast<float>(now);
  // This is reached once per interval and not once per frame: with interval 0.5, each waited step
  // lasts about half a second.
  if (waitFrames >= 1) {
    --waitFrames;
    return;
  }
  // A duration of 0 or less sets no end to the drawing.
  if (duration > 0) {
    _playTime += Engine::Time::deltaTime();
    if (_playTime > duration) return;
  }
  Draw();
}

void Window::Draw() {
  Engine::Camera* camera = renderCamera.Get();
  if (!_textureCopy || !targetObject || !camera) {
    Engine::Log::WarningFormat("Window {}: Draw needs a camera, a target and its own texture; nothing drawn",
                               GetSceneObject()->GetName());
    return;
  }
  // Made at the first draw and reused until SetUp or Monitoring clears them, so a change of target
  // must reset them.
  if (!_backups) _backups = WindowBackup::Create(targetObject.Get(), cullingMask);
  for (auto& b : *_backups)
    if (auto* t = b.Target.Get()) t->SetLayer(renderLayer);
  // The objects sit on renderLayer just for this render. The previously active target is put back,
  // the camera is left with no target, and the backups are restored last.
  auto keepActive = Engine::RenderTexture::active();
  Engine::RenderTexture::SetActive(_textureCopy);
  camera->SetTargetTexture(_textureCopy);
  camera->Render();
  camera->SetTargetTexture(nullptr);
  Engine::RenderTexture::SetActive(keepActive);
  WindowBackup::RestoreAll(*_backups);
}

std::shared_ptr<Engine::Texture2D> Window::GenerateSnapshot(Engine::Rect rect) {
  if (!_textureCopy) return nullptr;
  int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
  // The limit is inclusive: 8192 x 8192 is accepted and a width of 8193 is refused. Fractions are
  // cut off first, so a width of 0.9 counts as 0.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    Engine::Log::WarningFormat("Window {}: no snapshot of a {} x {} rectangle", GetSceneObject()->GetName(), width,
                               height);
    return nullptr;
  }
  auto texture = std::make_shared<Engine::Texture2D>(width, height);
  Engine::RenderTexture::SetActive(_textureCopy);
  Engine::Graphics::ReadPixels(*texture, rect, 0, 0);
  texture->Apply();
  Engine::RenderTexture::SetActive(nullptr);
  return texture;
}

}  // namespace Vestan::Support
