#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

// Real-time shadows through the projector on its object: a hidden camera on the same object
// renders the casters (shadowMask) into a small single-channel texture every frame, and the
// projector's material receives it as "_ShadowTex". Set up once, before the first frame.
class ProjectorShadow : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "ProjectorShadow";
  static constexpr std::string_view kShadowTexture = "_ShadowTex";
  static constexpr std::string_view kCasterShader = "Unlit/Texture";
  template <class V>
  static void Fields(V& v) {
    v("mCamera", &ProjectorShadow::mCamera);
    v("mRenderTex", &ProjectorShadow::mRenderTex);
    v("shadowSize", &ProjectorShadow::shadowSize);
    v("shadowMask", &ProjectorShadow::shadowMask);
  }

  Engine::Ref<Engine::Camera> mCamera;
  // Owned; released when the component is destroyed.
  std::shared_ptr<Engine::RenderTexture> mRenderTex;
  int shadowSize = 1024;
  int shadowMask = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace Vestan::Support
