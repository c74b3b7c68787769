#include "shell/support/CameraBlur.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/tween/Tween.h"
#include "shell/core/Loader.h"

namespace Vestan::Support {

namespace {
// The built-in program spreads its taps in texels of what it reads: the strength, a fraction
// of the picture, becomes that many texels of the blurred texture.
void SpreadFor(Engine::Material& m, float value, int width) {
  m.SetFloat("_BlurSize", value * static_cast<float>(width));
}
}  // namespace

void CameraBlur::Start() {
  if (!shader) shader = Core::Loader::Load<Engine::Shader>(std::string(kShaderPath), "publics");
  if (!shader) {
    Engine::Log::InfoFormat("CameraBlur {}: no {} in the publics bundle, blurring with the built-in program",
                            GetSceneObject()->GetName(), kShaderPath);
    shader = std::make_shared<Engine::Shader>(std::string(kBuiltInShader));
  }
  UpdateValue();
}

const std::shared_ptr<Engine::Material>& CameraBlur::Material() {
  if (!_Material && shader) {
    _Material = std::make_shared<Engine::Material>("CameraBlur", shader->GetName());
    _Material->hideFlags = Engine::HideFlags::DontSave | Engine::HideFlags::HideInHierarchy;
    // The configured strength takes effect with the material, not at the next SetBlur.
    UpdateValue();
  }
  return _Material;
}

void CameraBlur::SetBlur(float value) {
  blur = value;
  UpdateValue();
}

Engine::TweenHandle CameraBlur::DOBlur(float to, float duration) {
  return Engine::Tween::To([this] { return GetBlur(); }, [this](float v) { SetBlur(v); }, to, duration).SetTarget(this);
}

void CameraBlur::UpdateValue() {
  if (_Material) _Material->SetFloat("_Value", Value());
}

void CameraBlur::OnDisable() { _Material.reset(); }

void CameraBlur::OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                               const std::shared_ptr<Engine::RenderTextureDescription>& destination) {
  if (!shader || blur <= 0) {
    Engine::Graphics::Blit(source.get(), destination);
    return;
  }
  Engine::Material& m = *Material();
  if (zoom < 2) {
    SpreadFor(m, Value(), source->width);
    Engine::Graphics::Blit(source.get(), destination, &m);
    return;
  }
  // At least one pixel, however large the divisor.
  auto small =
      Engine::RenderTexture::GetTemporary(std::max(1, source->width / zoom), std::max(1, source->height / zoom), 0);
  SpreadFor(m, Value(), small->width);
  Engine::Graphics::Blit(source.get(), small, &m);
  Engine::Graphics::Blit(small.get(), destination);
  Engine::RenderTexture::ReleaseTemporary(small);
}

}  // namespace Vestan::Support
