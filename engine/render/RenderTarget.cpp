/*
 * Creates, finds and deletes the GL objects behind render textures and the screen. Targets sit in
 * a map by the description's instance id, and each lookup compares the stored settings with the
 * description and rebuilds the target when they differ. Drawing goes to the multisampled frame
 * buffer when there is one, so Resolve has to run before the colour texture shows the new picture;
 * ReadRGBA does this itself. Creating, resolving and reading leave frame buffer 0 bound, so a
 * caller must bind its target again before drawing on.
 */
#include "engine/render/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Gl.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlObjects.h"

namespace Engine {

namespace {
// The weak token lets Sweep notice that the description is gone without the map keeping the token
// alive.
struct Entry {
  std::weak_ptr<LifeToken> life;
  std::unique_ptr<RenderTarget> target;
};
struct TargetState {
  std::unordered_map<int32_t, Entry> entries;
  std::unique_ptr<RenderTarget> screen;
};
// Allocated once and never freed, so no target destructor, with its GL deletes, runs during static
// destruction.
TargetState& State() {
  static auto* state = new TargetState;
  return *state;
}

// What a description's size and depth settings give; a target is remade only when these change.
int TargetSize(int pixels) { return std::clamp(pixels, 1, 8192); }
// Rounds up to a depth the GL formats below offer: 1 to 16 give 16, and anything above, such as 17
// or 32, gives 24, which also brings a stencil.
int DepthBits(int depth) { return depth <= 0 ? 0 : depth <= 16 ? 16 : 24; }

struct ColorFormat {
  GLenum internal, format, type;
};
ColorFormat FormatOf(RenderTextureFormat f) {
  switch (f) {
    case RenderTextureFormat::ARGB32:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case RenderTextureFormat::RGB565:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case RenderTextureFormat::R8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case RenderTextureFormat::ARGBHalf:
      return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GLenum DepthFormat(int bits) { return bits >= 24 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16; }
GLenum DepthAttachment(int bits) { return bits >= 24 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT; }
}  // namespace

// The returned reference holds until Release or Sweep erases the entry. A rebuild keeps the same
// object but gives it new GL names, so names should be fetched again after each call.
RenderTarget& RenderTarget::Of(const RenderTextureDescription& d) {
  GlContext::Ensure();
  Entry& e = State().entries[d.GetInstanceID()];
  if (!e.target) {
    e.life = d.Life();
    e.target = std::make_unique<RenderTarget>();
  }
  if (!e.target->Matches(d))
    e.target->Create(d.width, d.height, d.format, d.depth, d.filterMode, d.wrapMode, d.samples);
  return *e.target;
}

RenderTarget& RenderTarget::Screen() {
  GlContext::Ensure();
  auto& screen = State().screen;
  if (!screen) screen = std::make_unique<RenderTarget>();
  int w = Engine::Screen::width(), h = Engine::Screen::height();
  // Screen's size is compared on every call, so a resize rebuilds the target at its next use and
  // the old picture is lost.
  if (screen->width_ != w || screen->height_ != h)
    screen->Create(w, h, RenderTextureFormat::ARGB32, 24, FilterMode::Bilinear, TextureWrapMode::Clamp, 1);
  return *screen;
}

void RenderTarget::Release(const RenderTextureDescription& d) { State().entries.erase(d.GetInstanceID()); }

bool RenderTarget::Exists(const RenderTextureDescription& d) { return State().entries.count(d.GetInstanceID()) > 0; }

void RenderTarget::Sweep() {
  // An entry goes when its token has expired, or when something still holds the token but it is
  // marked as no longer alive.
  std::erase_if(State().entries, [](const auto& kv) {
    auto life = kv.second.life.lock();
    return !life || !life->alive;
  });
}

RenderTarget::~RenderTarget() { Destroy(); }

bool RenderTarget::Matches(const RenderTextureDescription& d) const {
  // Sizes and depth pass through the same rounding as in Create, so a width of 10000 matches a
  // stored 8192. Samples are compared with the number asked for: if 8 were asked and the driver
  // allows 4, comparing with samples_ would rebuild the target on every lookup.
  return frameBuffer_ && TargetSize(d.width) == width_ && TargetSize(d.height) == height_ && d.format == format_ &&
         DepthBits(d.depth) == depthBits_ && d.filterMode == filter_ && d.wrapMode == wrap_ &&
         std::max(1, d.samples) == askedSamples_;
}

void RenderTarget::Create(int width, int height, RenderTextureFormat format, int depthBits, FilterMode filter,
                          TextureWrapMode wrap, int samples) {
  // Create also serves rebuilds, so the old objects go first; otherwise their names would be
  // overwritten and never deleted.
  Destroy();
  width_ = TargetSize(width);
  height_ = TargetSize(height);
  format_ = format;
  depthBits_ = DepthBits(depthBits);
  askedSamples_ = std::max(1, samples);
  filter_ = filter;
  wrap_ = wrap;
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));

  ColorFormat cf = FormatOf(format);
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, cf.internal, width_, height_, 0, cf.format, cf.type, nullptr);
  GLint f = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  GLint w = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
  glGenFramebuffers(1, &frameBuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  GlObjects::Created(2);
  // With samples, depth testing happens in the multisampled frame buffer, so the plain one needs
  // no depth of its own.
  if (depthBits_ && samples_ == 1) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(depthBits_), width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, DepthAttachment(depthBits_), GL_RENDERBUFFER, depth_);
    GlObjects::Created();
  }
  // The retry begins with Destroy, which frees the objects made so far. Excluding ARGB32 ends the
  // recursion after one retry, even if that format is incomplete too.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && format != RenderTextureFormat::ARGB32) {
    Log::WarningFormat("Render texture format {0} cannot be drawn into here; drawing RGBA8 instead",
                       static_cast<int>(format));
    Create(width, height, RenderTextureFormat::ARGB32, depthBits, filter, wrap, samples);
    format_ = format;  // still matches its description
    return;
  }
  if (samples_ > 1) {
    glGenFramebuffers(1, &msaaFrameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer_);
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, cf.internal, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    GlObjects::Created(2);
    if (depthBits_) {
      glGenRenderbuffers(1, &msaaDepth_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, DepthFormat(depthBits_), width_, height_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, DepthAttachment(depthBits_), GL_RENDERBUFFER, msaaDepth_);
      GlObjects::Created();
    }
  }
  // New storage has undefined contents. The clear reaches the frame buffer bound last, the
  // multisampled one if it was made. Depth and stencil masks are opened first because glClear
  // obeys them.
  glClearColor(0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClear(GL_COLOR_BUFFER_BIT | (depthBits_ ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A zero frameBuffer_ means nothing was made. Each name is zeroed once deleted, so a second call
// does nothing and the count of live GL objects stays in step.
void RenderTarget::Destroy() {
  if (!frameBuffer_) return;
  auto drop = [](auto del, unsigned& name) {
    if (!name) return;
    del(1, &name);
    name = 0;
    GlObjects::Deleted();
  };
  drop(glDeleteFramebuffers, frameBuffer_);
  drop(glDeleteTextures, color_);
  drop(glDeleteRenderbuffers, depth_);
  drop(glDeleteFramebuffers, msaaFrameBuffer_);
  drop(glDeleteRenderbuffers, msaaColor_);
  drop(glDeleteRenderbuffers, msaaDepth_);
}

void RenderTarget::BindForDrawing() {
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer_ ? msaaFrameBuffer_ : frameBuffer_);
  glViewport(0, 0, width_, height_);
}

void RenderTarget::Resolve() {
  if (!msaaFrameBuffer_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBuffer_);
  // Only colour is copied; depth and stencil stay behind in the multisampled buffers. Both
  // rectangles are equal because GL does not scale while resolving samples.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> RenderTarget::ReadRGBA(int x, int y, int width, int height) {
  Resolve();
  // Both corners are clamped, so the result can be smaller than asked: on a target 100 wide, x =
  // -10 with width 30 reads columns 0 to 19. A rectangle wholly outside gives an empty vector.
  int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  int x1 = std::clamp(x + width, 0, width_), y1 = std::clamp(y + height, 0, height_);
  int w = x1 - x0, h = y1 - y0;
  std::vector<uint8_t> out(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 4);
  if (out.empty()) return out;
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (format_ == RenderTextureFormat::ARGBHalf) {
    // Float targets read back as floats only.
    std::vector<float> f(out.size());
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_FLOAT, f.data());
    // Values above 1 are cut to 255, and adding a half rounds to nearest: 0.5 becomes 128.
    for (size_t i = 0; i < f.size(); ++i) out[i] = static_cast<uint8_t>(std::clamp(f[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  } else {
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return out;
}

}  // namespace Engine
