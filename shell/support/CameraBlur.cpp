#include "shell/support/CameraBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/tween/Tween.h"
#include "shell/core/Loader.h"

namespace Vestan::Support {

namespace {
// The variance of the built-in program's nine-tap kernel, in squared tap spacings.
constexpr float kKernelVariance = 2.8540541f;
// Gaussian passes on one picture at most; past that the taps spread wider instead.
constexpr int kMaxGaussianPasses = 8;
// The reduction goes in steps of at most this factor: four bilinear taps average 4 x 4 texels.
constexpr float kMaxStep = 4;

using Engine::RenderTexture;

std::shared_ptr<RenderTexture> Temporary(int width, int height) {
  return RenderTexture::GetTemporary(std::max(1, width), std::max(1, height), 0);
}

// Reduces the picture to width x height in steps of at most four, each pixel averaging the
// texels it covers through four taps at offsets (given for a step of four).
std::shared_ptr<RenderTexture> Reduce(const std::shared_ptr<RenderTexture>& source, int width, int height,
                                      const std::vector<Engine::Vector2>& offsets) {
  std::shared_ptr<RenderTexture> from = source;
  while (true) {
    int w = std::max(width, static_cast<int>(from->width / kMaxStep));
    int h = std::max(height, static_cast<int>(from->height / kMaxStep));
    auto to = Temporary(w, h);
    float sx = static_cast<float>(from->width) / static_cast<float>(to->width) / kMaxStep;
    float sy = static_cast<float>(from->height) / static_cast<float>(to->height) / kMaxStep;
    std::array<Engine::Vector2, 4> taps{};
    for (size_t i = 0; i < taps.size() && i < offsets.size(); ++i) taps[i] = {offsets[i].x * sx, offsets[i].y * sy};
    Engine::Graphics::BlitMultiTap(from.get(), to, taps);
    if (from != source) RenderTexture::ReleaseTemporary(from);
    from = to;
    if (to->width <= width && to->height <= height) return to;
  }
}

// Blurs picture in place with Gaussian passes of standard deviation sigma texels in all,
// through a spare of its size.
void Gaussian(std::shared_ptr<RenderTexture>& picture, Engine::Material& m, float sigma) {
  if (sigma <= 0) return;
  float variance = sigma * sigma;
  int passes = std::clamp(static_cast<int>(std::ceil(variance / kKernelVariance)), 1, kMaxGaussianPasses);
  m.SetFloat("_BlurSize", std::sqrt(variance / (static_cast<float>(passes) * kKernelVariance)));
  auto spare = Temporary(picture->width, picture->height);
  for (int i = 0; i < passes; ++i) {
    Engine::Graphics::Blit(picture.get(), spare, &m);
    std::swap(picture, spare);
  }
  RenderTexture::ReleaseTemporary(spare);
}
}  // namespace

void CameraBlur::Start() { MakeShaderReady(); }

void CameraBlur::MakeShaderReady() {
  if (shader) return;
  shader = Core::Loader::Load<Engine::Shader>(std::string(kShaderPath), "publics");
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

float CameraBlur::Spread(int height) const { return Value() * kSpreadPerValue * static_cast<float>(height); }

void CameraBlur::OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                               const std::shared_ptr<Engine::RenderTextureDescription>& destination) {
  // A camera drawn on request may come before this component's first frame.
  MakeShaderReady();
  if (!shader || blur <= 0) {
    Engine::Graphics::Blit(source.get(), destination);
    return;
  }
  Engine::Material& m = *Material();
  float spread = Spread(source->height);
  if (zoom < 2) {
    auto picture = Temporary(source->width, source->height);
    Engine::Graphics::Blit(source.get(), picture);
    Gaussian(picture, m, spread);
    Engine::Graphics::Blit(picture.get(), destination);
    RenderTexture::ReleaseTemporary(picture);
    return;
  }
  // The reduction (a box of zoom pixels) and the bilinear upscale (a tent as wide) blur by
  // zoom / 2 already; the Gaussian passes add the rest, in texels of the reduced picture.
  auto small = Reduce(source, source->width / zoom, source->height / zoom, offsets);
  float z = static_cast<float>(zoom);
  float rest = spread * spread - z * z / 4;
  Gaussian(small, m, rest > 0 ? std::sqrt(rest) / z : 0);
  Engine::Graphics::Blit(small.get(), destination);
  RenderTexture::ReleaseTemporary(small);
}

}  // namespace Vestan::Support
