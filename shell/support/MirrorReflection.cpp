/*
 * Shows a reflected view on an object by rendering a hidden camera into a texture. OnEnable builds
 * the texture, the child object with its camera and the material binding; Update renders through
 * that camera; OnDisable takes down the texture and the child. The material copy outlives a
 * disable and is used again at the next enable.
 */
#include "shell/support/MirrorReflection.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceShaders.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Vestan::Support {

// Worked example: the plane y = 2 is (0, 1, 0, -2), so the second row becomes 0, -1, 0, 4 and a
// point at y = 5 lands at -5 + 4 = -1. A normal that is not of unit length would scale the result
// as well.
void MirrorReflection::CalculateReflectionMatrix(Engine::Matrix4x4& r, Engine::Vector4 plane) {
  float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
  r(0, 0) = 1 - 2 * a * a, r(0, 1) = -2 * a * b, r(0, 2) = -2 * a * c, r(0, 3) = -2 * d * a;
  r(1, 0) = -2 * b * a, r(1, 1) = 1 - 2 * b * b, r(1, 2) = -2 * b * c, r(1, 3) = -2 * d * b;
  r(2, 0) = -2 * c * a, r(2, 1) = -2 * c * b, r(2, 2) = 1 - 2 * c * c, r(2, 3) = -2 * d * c;
  r(3, 0) = 0, r(3, 1) = 0, r(3, 2) = 0, r(3, 3) = 1;
}

Engine::Vector4 MirrorReflection::Plane() const {
  Engine::Transform* t = GetSceneObject()->GetTransform();
  Engine::Vector3 n = t->TransformDirection(Engine::Vector3::up());
  Engine::Vector3 p = t->GetPosition();
  // With the normal straight up, a height of 3 and an offset of 0.5, d is -3.5, which puts the
  // plane at y = 3.5.
  float d = -Engine::Vector3::Dot(n, p) - clipPlaneOffset;
  return {n.x, n.y, n.z, d};
}

void MirrorReflection::OnEnable() {
  Engine::SurfaceShaders::Register();
  reflectionTex = std::make_shared<Engine::RenderTexture>(1024, 1024, 24);
  reflectionTex->SetName("mirror");

  Engine::Transform* self = GetSceneObject()->GetTransform();
  Engine::SceneObject* holder = Engine::SceneObject::Create("mirror", self);
  holder->hideFlags = Engine::HideFlags::HideInHierarchy | Engine::HideFlags::DontSave;
  mirrorObj = holder;
  auto* camera = holder->AddComponent<Engine::Camera>();
  // The camera stays disabled because Update calls Render on it explicitly.
  camera->SetEnabled(false);
  holder->GetTransform()->SetPosition(self->GetPosition());
  holder->GetTransform()->SetRotation(self->GetRotation());
  reflectionCamera = camera;

  camera->SetClearFlags(Engine::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Engine::Color(0, 0, 0, 0));
  camera->SetCullingMask(cullingMask);
  camera->SetTargetTexture(reflectionTex);
  camera->SetDepth(-100);
  if (Engine::Camera* main = Engine::Camera::main()) {
    camera->SetFarClipPlane(main->GetFarClipPlane());
    camera->SetNearClipPlane(main->GetNearClipPlane());
    camera->SetOrthographic(main->IsOrthographic());
    camera->SetFieldOfView(main->GetFieldOfView());
    camera->SetOrthographicSize(main->GetOrthographicSize());
    // The lens of the main camera, whose picture's shape the texture takes on.
    camera->SetProjectionMatrix(main->GetProjectionMatrix());
    Engine::Matrix4x4 r;
    CalculateReflectionMatrix(r, Plane());
    // Translation sits in the last column, so the right-hand factor acts first: world points are
    // reflected, then taken into the main camera's space.
    camera->SetWorldToCameraMatrix(main->GetWorldToCameraMatrix() * r);
  } else {
    Engine::Log::WarningFormat("MirrorReflection {}: no main camera to reflect; the mirror shows its own view",
                               GetSceneObject()->GetName());
  }

  auto* renderer = GetComponent<Engine::Renderer>();
  if (!renderer) {
    Engine::Log::WarningFormat("MirrorReflection {}: no renderer to show the reflection on",
                               GetSceneObject()->GetName());
    // The camera and texture are already set up here, so Update goes on rendering even though
    // nothing shows the result.
    return;
  }
  // A second enable keeps the copy if the renderer still uses it; a material assigned in the
  // meantime is copied afresh. A renderer with no material gets a new one with the mirror shader.
  if (!ownMaterial_ || renderer->GetMaterial() != ownMaterial_) {
    auto shared = renderer->GetMaterial();
    ownMaterial_ =
        shared ? shared->Copy()
               : std::make_shared<Engine::Material>("mirror", std::string(Engine::SurfaceShaders::kMirrorReflection));
    renderer->SetMaterial(ownMaterial_);
  }
  // Bound at every enable, since OnDisable drops the texture and OnEnable makes another.
  ownMaterial_->SetRenderTexture(kReflectionTexture, reflectionTex);
}

void MirrorReflection::Update() {
  if (auto* camera = reflectionCamera.Get()) camera->Render();
}

void MirrorReflection::OnDisable() {
  if (reflectionTex) reflectionTex->Release();
  reflectionTex.reset();
  if (auto* holder = mirrorObj.Get()) Engine::World::Current().Destroy(holder);
  mirrorObj = nullptr;
  reflectionCamera = nullptr;
}

}  // namespace Vestan::Support
