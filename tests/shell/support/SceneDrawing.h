/*
 * Builds small drawn scenes for the shell tests. Shapes and cameras are created straight in the
 * world, and the returned pointers serve for further setup, not for ownership; pixels are then
 * read from a camera's target after it has rendered.
 */
#pragma once

#include <memory>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/SceneObject.h"
#include "tests/engine/render/PixelProbe.h"

namespace Testing {

inline std::shared_ptr<Engine::Material> Flat(Engine::Color c, const char* shader = "Unlit/Color") {
  auto m = std::make_shared<Engine::Material>("flat", shader);
  m->SetColor(c);
  return m;
}

// A square of a built-in mesh ("Quad" faces -Z, "Plane" faces +Y and is 10 wide), size wide.
inline Engine::MeshRenderer* MakeShape(const char* name, Engine::Vector3 at, float size,
                                       std::shared_ptr<Engine::Material> material, int layer = 0,
                                       Engine::Transform* parent = nullptr, const char* mesh = "Quad") {
  Engine::SceneObject* o = Engine::SceneObject::Create(name, parent);
  o->SetLayer(layer);
  o->GetTransform()->SetPosition(at);
  // The plane mesh is 10 wide, so a size of 4 needs a scale of 0.4; for the quad the scale is the
  // size itself.
  float s = std::string_view(mesh) == "Plane" ? size / 10 : size;
  o->GetTransform()->SetLocalScale({s, s, s});
  o->AddComponent<Engine::MeshFilter>()->SetBuiltInMesh(mesh);
  auto* r = o->AddComponent<Engine::MeshRenderer>();
  r->SetMaterial(std::move(material));
  return r;
}

// An orthographic camera at position looking along +Z, seeing 2 x 2 world units.
inline Engine::Camera* MakeOrthoCamera(const char* name, Engine::Vector3 at, int cullingMask,
                                       std::shared_ptr<Engine::RenderTextureDescription> target,
                                       Engine::Transform* parent = nullptr) {
  Engine::SceneObject* o = Engine::SceneObject::Create(name, parent);
  o->GetTransform()->SetPosition(at);
  auto* camera = o->AddComponent<Engine::Camera>();
  camera->SetOrthographic(true);
  // Half the visible height, so 1 shows 2 units.
  camera->SetOrthographicSize(1);
  // Opaque black shows wherever no shape is drawn, which lets a test tell a miss from a hit.
  camera->SetBackgroundColor(Engine::Color(0, 0, 0, 1));
  camera->SetCullingMask(cullingMask);
  camera->SetTargetTexture(std::move(target));
  return camera;
}

inline Engine::Color PixelOf(const Engine::RenderTextureDescription& t, int x, int y) {
  return PixelAt(Engine::RenderTarget::Of(t), x, y);
}

}  // namespace Testing
