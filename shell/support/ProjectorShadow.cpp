/*
 * Renders shadow casters with a hidden camera and feeds the result to a projector's material.
 * Start builds the texture and the camera, copies the projector's lens settings to the camera and
 * links the texture to the material. Update then renders by hand once per frame, and does nothing
 * while mCamera is empty; OnDestroy frees the texture.
 */
#include "shell/support/ProjectorShadow.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Projector.h"
#include "engine/render/SurfaceShaders.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::Support {

void ProjectorShadow::Start() {
  Engine::SurfaceShaders::Register();
  auto* projector = GetComponent<Engine::Projector>();
  // A size the GPU cannot hold would fail every frame; keep it to a texture that can be made.
  int size = std::clamp(shadowSize, 1, 4096);
  // The field itself is left as it was: with shadowSize 5000 the texture is 4096 x 4096 while
  // shadowSize still reads 5000.
  if (size != shadowSize)
    Engine::Log::WarningFormat("ProjectorShadow {}: shadowSize {} is out of 1-4096; using {}",
                               GetSceneObject()->GetName(), shadowSize, size);
  mRenderTex = std::make_shared<Engine::RenderTexture>(size, size, 16, Engine::RenderTextureFormat::R8, 1);
  mRenderTex->SetName("shadow");
  mRenderTex->filterMode = Engine::FilterMode::Bilinear;
  mRenderTex->wrapMode = Engine::TextureWrapMode::Clamp;

  auto* camera = GetSceneObject()->AddComponent<Engine::Camera>();
  camera->hideFlags = Engine::HideFlags::DontSave;
  if (projector) {
    camera->SetOrthographic(projector->IsOrthographic());
    camera->SetOrthographicSize(projector->GetOrthographicSize());
    camera->SetNearClipPlane(projector->GetNearClipPlane());
    camera->SetFarClipPlane(projector->GetFarClipPlane());
  }
  camera->SetCullingMask(shadowMask);
  camera->SetClearFlags(Engine::CameraClearFlags::SolidColor);
  // The R8 texture keeps just the red channel, so spots that no caster covers read 1.
  camera->SetBackgroundColor(Engine::Color(1, 1, 1, 0));
  camera->SetDepth(-100);
  // Disabled so that the engine does not draw it by itself; it renders when Update asks, after the
  // projector's material has been taken off.
  camera->SetEnabled(false);
  camera->SetReplacementShader(std::string(kCasterShader));
  camera->SetTargetTexture(mRenderTex);
  mCamera = camera;

  if (!projector || !projector->GetMaterial()) {
    Engine::Log::WarningFormat(
        "ProjectorShadow {}: no projector with a material here; the shadow is drawn but not shown",
        GetSceneObject()->GetName());
    return;
  }
  projector->GetMaterial()->SetRenderTexture(kShadowTexture, mRenderTex);
}

void ProjectorShadow::Update() {
  auto* camera = mCamera.Get();
  if (!camera) return;
  // The projector would sample the texture being drawn into: it stays out of its own shadow.
  auto* projector = GetComponent<Engine::Projector>();
  // This handle keeps the material alive while the projector is without it.
  std::shared_ptr<Engine::Material> material = projector ? projector->GetMaterial() : nullptr;
  if (material) projector->SetMaterial(nullptr);
  camera->Render();
  if (material) projector->SetMaterial(std::move(material));
}

void ProjectorShadow::OnDestroy() {
  if (mRenderTex) mRenderTex->Release();
  mRenderTex.reset();
}

}  // namespace Vestan::Support
