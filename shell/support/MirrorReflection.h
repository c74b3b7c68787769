#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// A planar mirror through its object's position, its up axis the normal. While enabled a hidden
// camera renders the main camera's view reflected in that plane into a texture every frame,
// shown by the object's own material as "_ReflectionTex". The view is fixed when enabled.
class MirrorReflection : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "MirrorReflection";
  static constexpr std::string_view kReflectionTexture = "_ReflectionTex";
  template <class V>
  static void Fields(V& v) {
    v("reflectionTex", &MirrorReflection::reflectionTex);
    v("mirrorObj", &MirrorReflection::mirrorObj);
    v("reflectionCamera", &MirrorReflection::reflectionCamera);
    v("clipPlaneOffset", &MirrorReflection::clipPlaneOffset);
    v("cullingMask", &MirrorReflection::cullingMask);
  }

  // Owned, like the hidden object and its camera.
  std::shared_ptr<Engine::RenderTexture> reflectionTex;
  Engine::Ref<Engine::SceneObject> mirrorObj;
  Engine::Ref<Engine::Camera> reflectionCamera;
  float clipPlaneOffset = 0;
  int cullingMask = 0;

  // Fills the matrix reflecting points in the plane n.x + d = 0 (plane = (n, d), n of unit length).
  static void CalculateReflectionMatrix(Engine::Matrix4x4& reflectionMat, Engine::Vector4 plane);
  // The mirror plane of the object now, shifted by clipPlaneOffset along the normal.
  Engine::Vector4 Plane() const;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  // The renderer's own instance of its material, made once.
  std::shared_ptr<Engine::Material> ownMaterial_;
};

}  // namespace Vestan::Support
