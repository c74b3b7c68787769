#include "engine/render/CameraRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GlDraw.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

namespace {
CameraRenderer::CanvasDrawer& Drawer() {
  static CameraRenderer::CanvasDrawer drawer;
  return drawer;
}

struct Prepared {
  RenderItem item;
  const ShaderDefinition* shader = nullptr;
  float depth = 0;  // distance along the view
  int layer = 0;
};

bool Sees(int mask, int layer) { return (static_cast<unsigned>(mask) >> layer) & 1u; }

// Storage kept from frame to frame, so a steady frame allocates nothing for its geometry: the
// items renderers fill (prepared[0, used)) and the batches they are joined into.
struct FrameStorage {
  std::vector<Prepared> prepared;
  std::vector<Prepared*> opaque, transparent;
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
};
FrameStorage& Storage() {
  static auto* storage = new FrameStorage;
  return *storage;
}
// Whether a scene is being drawn: a camera rendered from inside another's drawing takes storage
// of its own.
bool drawing = false;

// Draws consecutive items of one shader, material and texture as one call.
void DrawInBatches(FrameStorage& storage, const std::vector<Prepared*>& items, const Matrix4x4& viewProjection) {
  std::vector<DrawVertex>& vertices = storage.vertices;
  std::vector<uint32_t>& indices = storage.indices;
  size_t i = 0;
  while (i < items.size()) {
    const Prepared& first = *items[i];
    vertices.clear();
    indices.clear();
    size_t j = i;
    for (; j < items.size(); ++j) {
      const Prepared& p = *items[j];
      if (j > i &&
          (p.shader != first.shader || p.item.material != first.item.material || p.item.texture != first.item.texture))
        break;
      auto base = static_cast<uint32_t>(vertices.size());
      vertices.insert(vertices.end(), p.item.vertices.begin(), p.item.vertices.end());
      size_t at = indices.size();
      indices.resize(at + p.item.indices.size());
      for (uint32_t index : p.item.indices) indices[at++] = base + index;
    }
    DrawCall call;
    call.shader = first.shader;
    call.material = first.item.material.get();
    call.mainTexture = first.item.texture;
    call.mvp = viewProjection;
    call.vertices = vertices;
    call.indices = indices;
    GlDraw::Submit(call);
    i = j;
  }
}

void DrawProjectors(const std::vector<Prepared*>& opaque, const Matrix4x4& viewProjection) {
  for (Projector* projector : Projector::AllProjectors()) {
    const auto& material = projector->GetMaterial();
    if (!material) continue;
    material->SetMatrix("_Projector", projector->GetTextureMatrix());
    const ShaderDefinition& shader = ShaderLibrary::Find(material->shaderName(), "Projector/Multiply");
    for (Prepared* p : opaque) {
      if (Sees(projector->GetIgnoreLayers(), p->layer)) continue;
      DrawCall call;
      call.shader = &shader;
      call.material = material.get();
      call.mvp = viewProjection;
      call.vertices = p->item.vertices;
      call.indices = p->item.indices;
      GlDraw::Submit(call);
    }
  }
}

void Clear(Camera& camera, RenderTarget& target, Rect pixels) {
  CameraClearFlags flags = camera.GetClearFlags();
  if (flags == CameraClearFlags::Nothing) return;
  // A clear of the whole target is the driver's fast path; only a part of it needs the scissor.
  bool whole = pixels.x <= 0 && pixels.y <= 0 && pixels.xMax() >= static_cast<float>(target.width()) &&
               pixels.yMax() >= static_cast<float>(target.height());
  if (!whole) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
              static_cast<GLsizei>(pixels.height));
  }
  GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (flags != CameraClearFlags::Depth) {
    Color c = camera.GetBackgroundColor();
    glClearColor(c.r, c.g, c.b, c.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  if (!target.HasDepth()) bits &= ~static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (bits) glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

void DrawScene(Camera& camera, RenderTarget& target, Rect pixels) {
  target.BindForDrawing();
  glViewport(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
             static_cast<GLsizei>(pixels.height));
  Clear(camera, target, pixels);
  Matrix4x4 view = camera.GetWorldToCameraMatrix();
  Matrix4x4 viewProjection = camera.GetProjectionMatrix() * view;
  const std::string& replacement = camera.GetReplacementShader();

  FrameStorage nested;
  FrameStorage& storage = drawing ? nested : Storage();
  struct Drawing {
    bool outer = !drawing;
    Drawing() { drawing = true; }
    ~Drawing() {
      if (outer) drawing = false;
    }
  } scope;
  std::vector<Prepared>& prepared = storage.prepared;
  size_t used = 0;
  // Most renderers in a row draw with the same shader: look a name up once per run of it.
  std::string_view lastName, lastFallback;
  const ShaderDefinition* lastShader = nullptr;
  for (Renderer* r : Renderer::AllRenderers()) {
    SceneObject* o = r->GetSceneObject();
    if (!Sees(camera.GetCullingMask(), o->GetLayer())) continue;
    if (used == prepared.size()) prepared.emplace_back();
    Prepared& p = prepared[used];
    p.item.vertices.clear();
    p.item.indices.clear();
    p.item.material.reset();
    p.item.texture = nullptr;
    p.item.sortingOrder = 0;
    if (!r->Build(p.item)) continue;
    std::string_view shaderName = !replacement.empty() ? std::string_view(replacement)
                                  : p.item.material    ? std::string_view(p.item.material->shaderName())
                                                       : r->DefaultShader();
    if (!lastShader || shaderName != lastName || r->DefaultShader() != lastFallback) {
      lastShader = &ShaderLibrary::Find(shaderName, r->DefaultShader());
      lastName = shaderName;
      lastFallback = r->DefaultShader();
    }
    p.shader = lastShader;
    p.layer = o->GetLayer();
    p.depth = -view.MultiplyPoint3x4(r->GetTransform()->GetPosition()).z;
    ++used;
  }
  std::vector<Prepared*>& opaque = storage.opaque;
  std::vector<Prepared*>& transparent = storage.transparent;
  opaque.clear();
  transparent.clear();
  for (size_t k = 0; k < used; ++k) (prepared[k].shader->transparent ? transparent : opaque).push_back(&prepared[k]);
  // Often in order already (sprites on one plane): a look costs less than a sort.
  auto sorted = [](std::vector<Prepared*>& items, auto before) {
    if (!std::is_sorted(items.begin(), items.end(), before)) std::stable_sort(items.begin(), items.end(), before);
  };
  sorted(opaque, [](Prepared* a, Prepared* b) { return a->depth < b->depth; });
  sorted(transparent, [](Prepared* a, Prepared* b) {
    if (a->item.sortingOrder != b->item.sortingOrder) return a->item.sortingOrder < b->item.sortingOrder;
    return a->depth > b->depth;
  });
  DrawInBatches(storage, opaque, viewProjection);
  DrawProjectors(opaque, viewProjection);
  DrawInBatches(storage, transparent, viewProjection);
  // The materials go with this frame; the geometry's storage stays for the next.
  for (size_t k = 0; k < used; ++k) prepared[k].item.material.reset();
  if (Drawer()) {
    target.BindForDrawing();
    glViewport(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
               static_cast<GLsizei>(pixels.height));
    Drawer()(camera, viewProjection);
  }
  target.Resolve();
}

std::vector<ImageEffect*> EffectsOf(Camera& camera) {
  std::vector<ImageEffect*> effects;
  for (Component* c : camera.GetSceneObject()->GetComponents<Component>()) {
    auto* effect = dynamic_cast<ImageEffect*>(c);
    auto* b = dynamic_cast<Behaviour*>(c);
    if (effect && (!b || b->IsActiveAndEnabled())) effects.push_back(effect);
  }
  return effects;
}
}  // namespace

void CameraRenderer::SetCanvasDrawer(CanvasDrawer drawer) { Drawer() = std::move(drawer); }

void CameraRenderer::Render(Camera& camera) {
  auto keepActive = RenderTexture::active();
  const auto& destination = camera.GetTargetTexture();
  RenderTarget& target = destination ? RenderTarget::Of(*destination) : RenderTarget::Screen();
  Rect pixels = camera.GetPixelRect();
  std::vector<ImageEffect*> effects = EffectsOf(camera);
  if (pixels.width < 1 || pixels.height < 1) return;
  if (effects.empty()) {
    DrawScene(camera, target, pixels);
    RenderTexture::SetActive(keepActive);
    return;
  }
  // The picture goes through each effect in turn; the last writes the camera's destination.
  auto source = RenderTexture::GetTemporary(target.width(), target.height(), 24);
  DrawScene(camera, RenderTarget::Of(*source), pixels);
  for (size_t i = 0; i < effects.size(); ++i) {
    bool last = i + 1 == effects.size();
    std::shared_ptr<RenderTexture> next =
        last ? nullptr : RenderTexture::GetTemporary(target.width(), target.height(), 24);
    std::shared_ptr<RenderTextureDescription> into = last ? destination : next;
    effects[i]->OnRenderImage(source, into);
    RenderTexture::ReleaseTemporary(source);
    source = next;
  }
  RenderTexture::SetActive(keepActive);
}

}  // namespace Engine
