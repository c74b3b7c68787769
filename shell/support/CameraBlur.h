#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/math/Vector2.h"
#include "engine/render/ImageEffect.h"
#include "engine/scene/Behaviour.h"
#include "engine/tween/TweenHandle.h"

namespace Vestan::Support {

// Blurs its camera's finished picture, on a copy reduced by zoom unless zoom is below 2: the
// reduction averages what each reduced pixel covers, Gaussian passes blur the reduced copy and
// a bilinear copy brings it back to size. A strength of 0 or less copies the picture unchanged.
class CameraBlur : public Engine::Behaviour, public Engine::ImageEffect {
 public:
  static constexpr std::string_view TypeName = "CameraBlur";
  // Loaded from the "publics" bundle when no shader is configured.
  static constexpr std::string_view kShaderPath = "Publics/Shaders/GaussianBlur.shader";
  // The built-in program used when the bundle has none.
  static constexpr std::string_view kBuiltInShader = "Hidden/GaussianBlur";
  template <class V>
  static void Fields(V& v) {
    v("shader", &CameraBlur::shader);
    v("blur", &CameraBlur::blur);
    v("zoom", &CameraBlur::zoom);
    v("offsets", &CameraBlur::offsets);
  }
  template <class V>
  static void PrivateFields(V& v) {
    v("_Material", &CameraBlur::_Material);
  }

  std::shared_ptr<Engine::Shader> shader;
  float blur = 128;
  int zoom = 8;
  std::vector<Engine::Vector2> offsets{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

  void SetBlur(float value);
  float GetBlur() const { return blur; }
  // A tween of the strength; one already running goes on.
  Engine::TweenHandle DOBlur(float to, float duration);
  void UpdateValue();
  // The shader parameter "_Value" for the current strength.
  float Value() const { return blur * static_cast<float>(zoom) * 0.000001f; }
  // The blur's standard deviation, in pixels of a picture of the given height: "_Value" times
  // kSpreadPerValue of the height, so a blur looks the same on every screen size.
  static constexpr float kSpreadPerValue = 16;
  float Spread(int height) const;
  const std::shared_ptr<Engine::Material>& Material();
  // The material made so far, without making one.
  const std::shared_ptr<Engine::Material>& GetMadeMaterial() const { return _Material; }

  void Start() override;
  // Loads the shader (or takes the built-in program) unless one is set.
  void MakeShaderReady();
  void OnDisable() override;
  void OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                     const std::shared_ptr<Engine::RenderTextureDescription>& destination) override;

 private:
  // Hidden, not saved; made on first use, destroyed on disable.
  std::shared_ptr<Engine::Material> _Material;
};

}  // namespace Vestan::Support
