/*
 * Draws a frame into the screen target in a fixed order: optional clear, cameras, overlay
 * callback, resolve, present, then the cache sweeps. Control arrives through the render-phase
 * system that Enable registers, or by a direct RenderFrame call. One function-local state holds
 * the overlay callback and the two counters; the counters are written as the last step, so the
 * getters describe the last frame that was finished.
 */
#include "engine/render/FrameRenderer.h"

#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlDraw.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
struct FrameState {
  FrameRenderer::OverlayDrawer overlays;
  uint64_t lastDrawCalls = 0;
  uint64_t frames = 0;
};
FrameState& State() {
  static FrameState state;
  return state;
}
}  // namespace

void FrameRenderer::Enable() {
  GlContext::Ensure();
  World::Current().AddSystem("render", FramePhase::Render, [] { RenderFrame(); });
}

void FrameRenderer::SetOverlayDrawer(OverlayDrawer drawer) { State().overlays = std::move(drawer); }

void FrameRenderer::RenderFrame() {
  uint64_t before = GlDraw::Count();
  RenderTarget& screen = RenderTarget::Screen();
  std::vector<Camera*> cameras = Camera::AllCameras();
  // The screen starts black, unless the first camera clears all of it anyway. Masks leave the
  // stencil buffer as they found it, so overlays need no clear of their own.
  bool coveredByFirst = false;
  if (!cameras.empty()) {
    Camera& first = *cameras.front();
    Rect r = first.GetRect();
    // A camera that draws into a texture leaves the screen untouched, so it cannot stand in for
    // the clear. The rectangle is in fractions of the target: one reaching from 0 to 1 both ways
    // counts as full cover, while an xMax of 0.5 leaves half the screen to be cleared here.
    coveredByFirst =
        !first.GetTargetTexture() && r.x <= 0 && r.y <= 0 && r.xMax() >= 1 && r.yMax() >= 1 &&
        (first.GetClearFlags() == CameraClearFlags::SolidColor || first.GetClearFlags() == CameraClearFlags::Skybox);
  }
  if (!coveredByFirst) {
    screen.BindForDrawing();
    // glClear obeys the colour, depth and stencil write masks, so they are opened first; a mask
    // left shut would keep the previous frame's values in that buffer.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  for (Camera* camera : cameras) camera->Render();
  if (State().overlays) {
    // Cameras may have bound a target of their own, so the screen is bound again before the
    // overlays draw.
    screen.BindForDrawing();
    State().overlays();
  }
  screen.Resolve();
  GlContext::Present(screen.ReadFrameBuffer(), screen.width(), screen.height());
  RenderTexture::TrimPool();
  TextureCache::Sweep();
  RenderTarget::Sweep();
  // The draw counter runs for the whole process, so the frame's share is a difference: 120 before
  // and 150 after gives 30.
  State().lastDrawCalls = GlDraw::Count() - before;
  ++State().frames;
}

uint64_t FrameRenderer::LastFrameDrawCalls() { return State().lastDrawCalls; }
uint64_t FrameRenderer::FrameCount() { return State().frames; }

}  // namespace Engine
