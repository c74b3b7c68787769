/*
 * Gives code-made render textures their lifetime, memory accounting and a pool of reusable
 * temporaries, leaving the GL work to RenderTarget. One shared state holds the active target and
 * the pool, and a registered reset empties both. GetTemporary marks a pool entry as taken,
 * ReleaseTemporary frees it for reuse, and TrimPool drops entries that stay free too long.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/render/RenderTarget.h"

namespace Engine {

namespace {
struct Pooled {
  std::shared_ptr<RenderTexture> texture;
  bool inUse = false;
  int idleFrames = 0;
};
struct TextureState {
  std::shared_ptr<RenderTextureDescription> active;
  std::vector<Pooled> pool;
};
TextureState& State() {
  static TextureState state;
  static bool registered = ResetRegistry::Add("RenderTexture", [] { State() = TextureState{}; });
  (void)registered;
  return state;
}
// Frames a free pooled texture is kept before it is freed.
constexpr int kPoolFrames = 3;

size_t ColorBytes(RenderTextureFormat format) {
  switch (format) {
    case RenderTextureFormat::ARGB32:
      return 4;
    case RenderTextureFormat::RGB565:
      return 2;
    case RenderTextureFormat::R8:
      return 1;
    case RenderTextureFormat::ARGBHalf:
      return 8;
  }
  return 4;
}

// What the GL target of the description takes, at most (the renderer clamps the same way).
size_t TargetBytes(const RenderTextureDescription& d) {
  // For 1920 x 1080 ARGB32 with depth 24 and 4 samples, a pixel takes (4 + 4) * 4 + 4 = 36 bytes,
  // about 74.6 million in all.
  size_t pixels = static_cast<size_t>(std::clamp(d.width, 1, 8192)) * std::clamp(d.height, 1, 8192);
  size_t depth = d.depth <= 0 ? 0 : d.depth <= 16 ? 2 : 4;
  size_t samples = static_cast<size_t>(std::clamp(d.samples, 1, 8));
  // A multisampled target resolves into a plain colour texture of its own.
  return pixels * ((ColorBytes(d.format) + depth) * samples + (samples > 1 ? ColorBytes(d.format) : 0));
}
}  // namespace

RenderTexture::RenderTexture(int w, int h, int d, RenderTextureFormat f, int s) {
  width = w;
  height = h;
  depth = d;
  format = f;
  samples = s;
}

std::shared_ptr<RenderTexture> RenderTexture::FromDescription(const RenderTextureDescription& d) {
  auto t = std::make_shared<RenderTexture>(d.width, d.height, d.depth, d.format, d.samples);
  t->filterMode = d.filterMode;
  t->wrapMode = d.wrapMode;
  t->SetName(d.GetName());
  return t;
}

void RenderTexture::ChargeTo(std::shared_ptr<MemoryAccount> account) {
  // The new charge is made in a local, so if Resize throws, the texture keeps the charge it had.
  // Until the move, the old and new charges are both held.
  MemoryCharge charge(std::move(account));
  charge.Resize(TargetBytes(*this), Log::Format("a {0} x {1} render texture", width, height));
  charge_ = std::move(charge);
}

void RenderTexture::ReleaseData() {
  Release();
  charge_.Reset();
}

void RenderTexture::Create() { RenderTarget::Of(*this); }
void RenderTexture::Release() { RenderTarget::Release(*this); }
bool RenderTexture::IsCreated() const { return RenderTarget::Exists(*this); }

const std::shared_ptr<RenderTextureDescription>& RenderTexture::active() { return State().active; }
// The state shares ownership, so the active target stays alive until another one, or none, is set.
void RenderTexture::SetActive(std::shared_ptr<RenderTextureDescription> target) { State().active = std::move(target); }

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int w, int h, int d, RenderTextureFormat f, int s) {
  for (auto& p : State().pool) {
    auto& t = *p.texture;
    // Filter and wrap modes are not compared, so a reused texture keeps those of its last user,
    // and its old picture if the GL target still exists.
    if (!p.inUse && t.width == w && t.height == h && t.depth == d && t.format == f && t.samples == s) {
      p.inUse = true;
      p.idleFrames = 0;
      return p.texture;
    }
  }
  auto t = std::make_shared<RenderTexture>(w, h, d, f, s);
  t->SetName("temporary");
  State().pool.push_back({t, true, 0});
  return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  // A texture that is not in the pool matches no entry and is ignored.
  for (auto& p : State().pool)
    if (p.texture == texture) p.inUse = false;
}

void RenderTexture::TrimPool() {
  auto& pool = State().pool;
  for (auto& p : pool)
    if (!p.inUse) ++p.idleFrames;
  // Counts of 1 to 3 are kept, so a free texture goes at its fourth trim in a row.
  std::erase_if(pool, [](const Pooled& p) { return !p.inUse && p.idleFrames > kPoolFrames; });
}

size_t RenderTexture::PoolSize() { return State().pool.size(); }

}  // namespace Engine
