#include "engine/uirender/UIRenderer.h"

#include "engine/core/DrawChanges.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRenderer.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlDraw.h"
#include "engine/render/RecentlyDrawn.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/uirender/TextDrawer.h"
#include "engine/uirender/UIBatcher.h"

namespace Engine {

namespace {
Matrix4x4 ScreenOrtho() {
  return Matrix4x4::Ortho(0, static_cast<float>(Screen::width()), 0, static_cast<float>(Screen::height()), -100000,
                          100000);
}

void DrawOverlays() {
  MeshGraphic::RebuildLive();
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder())
    if (canvas->IsOverlay()) UIRenderer::DrawCanvas(*canvas, ScreenOrtho());
  TextDrawer::Sweep();
}

void DrawCameraCanvases(Camera& camera, const Matrix4x4& viewProjection) {
  MeshGraphic::RebuildLive();
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
    // A camera's own screen-space canvases go with it even when it is disabled and rendered on
    // request (a screenshot); on screen such a canvas is drawn as an overlay meanwhile.
    if (canvas->GetRenderMode() == Canvas::RenderMode::ScreenSpaceCamera && canvas->GetWorldCamera() == &camera) {
      UIRenderer::DrawCanvas(*canvas, UIRenderer::ScreenMatrix(*canvas));
    } else if (canvas->GetRenderMode() == Canvas::RenderMode::WorldSpace) {
      int layer = canvas->GetSceneObject()->GetLayer();
      if ((static_cast<unsigned>(camera.GetCullingMask()) >> layer) & 1u)
        UIRenderer::DrawCanvas(*canvas, viewProjection);
    }
  }
}
}  // namespace

void UIRenderer::Install() {
  CameraRenderer::SetCanvasDrawer(DrawCameraCanvases);
  FrameRenderer::SetOverlayDrawer(DrawOverlays);
  FrameRenderer::Enable();
}

Matrix4x4 UIRenderer::ScreenMatrix(Canvas& canvas) {
  // As the pointer maps screen points onto the canvas: its local point times the scale factor,
  // from the screen's centre.
  float s = canvas.GetScaleFactor();
  Vector3 half{Screen::width() / 2.0f, Screen::height() / 2.0f, 0};
  // On a 1920x1080 screen with scale factor 2, canvas point (100, 50) lands at (960 + 200, 540 +
  // 100) = (1160, 640).
  Matrix4x4 local = Matrix4x4::TRS(half, Quaternion::identity(), {s, s, s});
  return ScreenOrtho() * local * canvas.GetTransform()->GetWorldToLocalMatrix();
}

namespace {
// A canvas's batches, drawn again while nothing they were made from has changed.
struct KeptCanvas {
  bool valid = false;
  uint64_t changes = 0;
  uint64_t graphicChanges = 0;
  uint64_t atlasGeneration = 0;
  int screenWidth = 0, screenHeight = 0;
  UIBatcher batcher;
};

KeptCanvas& KeptFor(const Canvas& canvas) {
  static auto* kept = new RecentlyDrawn<KeptCanvas, 16>;
  return kept->For(canvas.GetInstanceID());
}
}  // namespace

void UIRenderer::DrawCanvas(Canvas& canvas, const Matrix4x4& worldToClip) {
  KeptCanvas& kept = KeptFor(canvas);
  UIBatcher& batcher = kept.batcher;
  const uint64_t graphicChanges = DrawChanges::GraphicCount();
  bool build = !kept.valid || kept.changes != DrawChanges::InterfaceCount() ||
               kept.atlasGeneration != TextDrawer::Atlas().generation() || kept.screenWidth != Screen::width() ||
               kept.screenHeight != Screen::height();
  // Graphics that only moved or changed colour are built again where they lie, unless one of
  // them cannot be (or its text grew the atlas).
  if (!build && kept.graphicChanges != graphicChanges)
    build = !batcher.Update(kept.graphicChanges) || kept.atlasGeneration != TextDrawer::Atlas().generation();
  kept.graphicChanges = graphicChanges;
  if (build) {
    // Counted before the walk: a change noted while walking shows in the next frame too.
    kept.changes = DrawChanges::InterfaceCount();
    // A text laid out late in the walk may grow the atlas under earlier texts' UVs: walk again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      uint64_t generation = TextDrawer::Atlas().generation();
      batcher.Build(canvas);
      if (TextDrawer::Atlas().generation() == generation) break;
    }
    kept.valid = batcher.KeepsUntilChanged();
    kept.atlasGeneration = TextDrawer::Atlas().generation();
    kept.screenWidth = Screen::width();
    kept.screenHeight = Screen::height();
  }
  for (const UIBatch& b : batcher.batches()) {
    DrawCall call;
    call.shader = b.shader;
    call.material = b.material;
    call.mainTextureName = UIBatcher::TextureOf(b);
    call.mvp = worldToClip;
    call.vertices = b.vertices;
    call.indices = b.indices;
    call.stencil = b.stencil;
    call.stencilRef = b.stencilRef;
    call.colorWrite = b.colorWrite;
    call.clip = b.clip;
    call.clipRect = b.clipRect;
    call.depth = false;
    GlDraw::Submit(call);
  }
}

}  // namespace Engine
