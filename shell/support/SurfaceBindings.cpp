/*
 * Gives scripts the window, the camera blur, the projector shadow and the mirror. Each class gets
 * Engine::Behaviour as its base and its fields through BindScriptFields, and most calls are
 * forwarded unchanged. Window needs more care: its snapshots are charged to the domain's memory
 * account and wrapped as assets before the script receives them.
 */
#include "shell/support/SurfaceBindings.h"

#include <memory>

#include "engine/core/MemoryAccount.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "shell/core/ScriptAssets.h"
#include "shell/script/ScriptFields.h"
#include "shell/support/CameraBlur.h"
#include "shell/support/MirrorReflection.h"
#include "shell/support/ProjectorShadow.h"
#include "shell/support/Window.h"

namespace Vestan::Support {

namespace {
using Core::ScriptAssets;
using Engine::Material;
using Engine::RenderTextureDescription;

// The static fields name the defaults that Window::Awake looks up for a window with no camera,
// texture or material of its own, so a script has to change them before that window awakes.
void BindWindow(Engine::ScriptDomain& domain) {
  // A snapshot's pixels count against the script's memory cap while they live.
  std::shared_ptr<Engine::MemoryAccount> memory = domain.Budget().Memory();
  Engine::ClassBuilder<Window> window(domain, "Vestan.Support.Window");
  window.Base<Engine::Behaviour>();
  BindScriptFields(window)
      .StaticField("_defaultCamera", &Window::_defaultCamera)
      .StaticField("_defaultRenderTexture", &Window::_defaultRenderTexture)
      .StaticField("_defaultMaterial", &Window::_defaultMaterial)
      .StaticField("_defaultMaterialInUI", &Window::_defaultMaterialInUI)
      .Property(
          "renderTexture", [](const Window& w) { return w.renderTexture; },
          [](Window& w, std::shared_ptr<RenderTextureDescription> t) { w.renderTexture = std::move(t); })
      .Property(
          "material", [](const Window& w) { return w.material; },
          [](Window& w, std::shared_ptr<Material> m) { w.material = std::move(m); })
      .Method("Monitoring", &Window::Monitoring)
      .Method("Copy",
              [](Window& w, const Window* other) {
                // Window::Copy takes a reference, which cannot be formed from null, so a missing
                // argument ends as a script error before the call.
                if (!other) throw Engine::ScriptError("Window.Copy needs a window");
                w.Copy(*other);
              })
      .Method("GetMaterial", &Window::GetMaterial)
      .Method("SetMaterial", &Window::SetMaterial)
      .Method("Draw", &Window::Draw)
      .Method("GenerateSnapshot", [memory](Window& w, Engine::Rect rect) {
        // The lambda captures the account as a shared pointer, so the account outlives this
        // function and stays valid for as long as the binding does.
        std::shared_ptr<Engine::Texture2D> snapshot = w.GenerateSnapshot(rect);
        // A window without its own texture, or a refused size, yields null; that is passed on
        // uncharged.
        if (snapshot) snapshot->ChargeTo(memory);
        return ScriptAssets::Made(std::move(snapshot));
      });
}

// Material has a getter and no setter: the script can read the blur's material but cannot replace
// it under this name.
void BindCameraBlur(Engine::ScriptDomain& domain) {
  // The blur is the tween's target: the tween ends with the component.
  Engine::ClassBuilder<CameraBlur> blur(domain, "Vestan.Support.CameraBlur");
  blur.Base<Engine::Behaviour>();
  BindScriptFields(blur)
      .Method("SetBlur", &CameraBlur::SetBlur)
      .Method("GetBlur", &CameraBlur::GetBlur)
      .Method("DOBlur", &CameraBlur::DOBlur)
      .Method("UpdateValue", &CameraBlur::UpdateValue)
      .Property("Material", [](CameraBlur& b) { return b.Material(); });
}

// ProjectorShadow reads shadowSize and shadowMask once, in Start. A script that changes either
// field later alters neither the existing texture nor the camera's mask.
void BindCameraSurfaces(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<ProjectorShadow> shadow(domain, "Vestan.Support.ProjectorShadow");
  shadow.Base<Engine::Behaviour>();
  BindScriptFields(shadow);

  Engine::ClassBuilder<MirrorReflection> mirror(domain, "Vestan.Support.MirrorReflection");
  mirror.Base<Engine::Behaviour>();
  BindScriptFields(mirror);
}
}  // namespace

void SurfaceBindings::Install(Engine::ScriptDomain& domain) {
  BindWindow(domain);
  BindCameraBlur(domain);
  BindCameraSurfaces(domain);
}

}  // namespace Vestan::Support
