#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Projects its material onto the opaque objects inside its frustum (looking along its +Z), as
// a lamp throws a picture: the material's shader receives _Projector, the matrix from world
// space to the projector's texture space (0-1 inside the frustum).
class Projector : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Projector";
  template <class V>
  static void Fields(V& v) {
    v("material", &Projector::material_);
    v("nearClipPlane", &Projector::nearClipPlane_);
    v("farClipPlane", &Projector::farClipPlane_);
    v("fieldOfView", &Projector::fieldOfView_);
    v("aspectRatio", &Projector::aspectRatio_);
    v("orthographic", &Projector::orthographic_);
    v("orthographicSize", &Projector::orthographicSize_);
    v("ignoreLayers", &Projector::ignoreLayers_);
  }

  const std::shared_ptr<Material>& GetMaterial() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
  bool IsOrthographic() const { return orthographic_; }
  void SetOrthographic(bool o) { orthographic_ = o; }
  float GetOrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float s) { orthographicSize_ = s; }
  float GetNearClipPlane() const { return nearClipPlane_; }
  float GetFarClipPlane() const { return farClipPlane_; }
  void SetFieldOfView(float f) { fieldOfView_ = f; }
  void SetClipPlanes(float nearPlane, float farPlane) {
    nearClipPlane_ = nearPlane;
    farClipPlane_ = farPlane;
  }
  void SetAspectRatio(float a) { aspectRatio_ = a; }
  // Objects of layers whose bit is set are left alone.
  int GetIgnoreLayers() const { return ignoreLayers_; }
  void SetIgnoreLayers(int mask) { ignoreLayers_ = mask; }

  // World space to the projector's texture space.
  Matrix4x4 GetTextureMatrix() const;

  static std::vector<Projector*> AllProjectors();
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> material_;
  float nearClipPlane_ = 0.1f;
  float farClipPlane_ = 100;
  float fieldOfView_ = 60;
  float aspectRatio_ = 1;
  bool orthographic_ = false;
  float orthographicSize_ = 10;
  int ignoreLayers_ = 0;
};

}  // namespace Engine
