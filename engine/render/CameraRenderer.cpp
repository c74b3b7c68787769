#include "engine/render/CameraRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DrawChanges.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GlDraw.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Projector.h"
#include "engine/render/RecentlyDrawn.h"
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

// One renderer's part of the frame: where its triangles lie in the frame's geometry, and how
// they draw.
struct Prepared {
  Renderer* renderer = nullptr;
  const ShaderDefinition* shader = nullptr;
  const Material* material = nullptr;
  const Asset* texture = nullptr;
  int sortingOrder = 0;
  float depth = 0;  // distance along the view
  int layer = 0;
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;  // indices count from the frame's first vertex
};

// The mask is shifted as unsigned, so -1 has a set bit for each layer from 0 to 31. The layer must
// stay in that range for the shift to be defined.
bool Sees(int mask, int layer) { return (static_cast<unsigned>(mask) >> layer) & 1u; }

// Storage kept from frame to frame, so a steady frame allocates nothing for its geometry: what
// the renderers drew (all their triangles in one place, in the order they drew them), and the
// batches that have to be gathered from it.
struct FrameStorage {
  std::vector<Prepared> prepared;  // the first `used` are this frame's
  size_t used = 0;
  std::vector<Renderer*> unbuilt;  // seen, with nothing to draw
  std::vector<Prepared*> opaque, transparent;
  std::vector<DrawVertex> geometry;
  std::vector<uint32_t> geometryIndices;
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
};
// Whether a scene is being drawn: a camera rendered from inside another's drawing takes storage
// of its own.
bool drawing = false;

std::span<const DrawVertex> VerticesOf(const FrameStorage& storage, const Prepared& p) {
  return {storage.geometry.data() + p.firstVertex, p.vertexCount};
}

// Indices of the items [from, to) counting from the batch's first vertex. Items that drew one
// after another need no copy of their vertices, and none of their indices when the batch starts
// the frame's geometry (the usual case: one batch of sprites).
void Gather(FrameStorage& storage, const std::vector<Prepared*>& items, size_t from, size_t to, DrawCall& call) {
  bool inRow = true;
  for (size_t k = from + 1; k < to && inRow; ++k) {
    const Prepared& a = *items[k - 1];
    const Prepared& b = *items[k];
    inRow = b.firstVertex == a.firstVertex + a.vertexCount && b.firstIndex == a.firstIndex + a.indexCount;
  }
  const Prepared& first = *items[from];
  const Prepared& last = *items[to - 1];
  std::vector<uint32_t>& indices = storage.indices;
  indices.clear();
  if (inRow) {
    call.vertices = {storage.geometry.data() + first.firstVertex,
                     last.firstVertex + last.vertexCount - first.firstVertex};
    const uint32_t* all = storage.geometryIndices.data() + first.firstIndex;
    size_t count = last.firstIndex + last.indexCount - first.firstIndex;
    if (first.firstVertex == 0) {
      call.indices = {all, count};
      return;
    }
    indices.resize(count);
    for (size_t k = 0; k < count; ++k) indices[k] = all[k] - first.firstVertex;
    call.indices = indices;
    return;
  }
  std::vector<DrawVertex>& vertices = storage.vertices;
  vertices.clear();
  for (size_t k = from; k < to; ++k) {
    const Prepared& p = *items[k];
    auto shift = static_cast<uint32_t>(vertices.size()) - p.firstVertex;
    auto drawn = VerticesOf(storage, p);
    vertices.insert(vertices.end(), drawn.begin(), drawn.end());
    const uint32_t* own = storage.geometryIndices.data() + p.firstIndex;
    for (uint32_t n = 0; n < p.indexCount; ++n) indices.push_back(own[n] + shift);
  }
  call.vertices = vertices;
  call.indices = indices;
}

// Draws consecutive items of one shader, material and texture as one call.
void DrawInBatches(FrameStorage& storage, const std::vector<Prepared*>& items, const Matrix4x4& viewProjection) {
  size_t i = 0;
  while (i < items.size()) {
    const Prepared& first = *items[i];
    size_t j = i + 1;
    while (j < items.size() && items[j]->shader == first.shader && items[j]->material == first.material &&
           items[j]->texture == first.texture)
      ++j;
    DrawCall call;
    call.shader = first.shader;
    call.material = first.material;
    call.mainTexture = first.texture;
    call.mvp = viewProjection;
    Gather(storage, items, i, j, call);
    GlDraw::Submit(call);
    i = j;
  }
}

void DrawProjectors(const FrameStorage& storage, const std::vector<Prepared*>& opaque,
                    const Matrix4x4& viewProjection) {
  std::vector<uint32_t> local;
  for (Projector* projector : Projector::AllProjectors()) {
    const auto& material = projector->GetMaterial();
    if (!material) continue;
    material->SetMatrix("_Projector", projector->GetTextureMatrix());
    const ShaderDefinition& shader = ShaderLibrary::Find(material->shaderName(), "Projector/Multiply");
    for (Prepared* p : opaque) {
      if (Sees(projector->GetIgnoreLayers(), p->layer)) continue;
      const uint32_t* own = storage.geometryIndices.data() + p->firstIndex;
      local.assign(own, own + p->indexCount);
      for (uint32_t& n : local) n -= p->firstVertex;
      DrawCall call;
      call.shader = &shader;
      call.material = material.get();
      call.mvp = viewProjection;
      call.vertices = VerticesOf(storage, *p);
      call.indices = local;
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

// Looks shader names up once per run of the same name: most renderers in a row share one.
class ShaderLookup {
 public:
  explicit ShaderLookup(const std::string& replacement) : replacement_(replacement) {}
  const ShaderDefinition& Of(const Renderer& r, const Material* material) {
    std::string_view fallback = r.DefaultShader();
    std::string_view name = !replacement_.empty() ? std::string_view(replacement_)
                            : material            ? std::string_view(material->shaderName())
                                                  : fallback;
    if (!last_ || name != lastName_ || fallback != lastFallback_) {
      last_ = &ShaderLibrary::Find(name, fallback);
      lastName_ = name;
      lastFallback_ = fallback;
    }
    return *last_;
  }

 private:
  const std::string& replacement_;
  std::string_view lastName_, lastFallback_;
  const ShaderDefinition* last_ = nullptr;
};

// What an item draws with and where it lies, from what its renderer built.
void Describe(Prepared& p, Renderer& r, const RenderItem& item, ShaderLookup& shaders, const Matrix4x4& view) {
  p.renderer = &r;
  p.shader = &shaders.Of(r, item.material);
  p.material = item.material;
  p.texture = item.texture;
  p.sortingOrder = item.sortingOrder;
  p.layer = r.GetSceneObject()->GetLayer();
  p.depth = -view.MultiplyPoint3x4(r.GetTransform()->GetPosition()).z;
}

// The opaque items front to back, the transparent ones by sorting order, then back to front.
void Order(FrameStorage& storage) {
  std::vector<Prepared*>& opaque = storage.opaque;
  std::vector<Prepared*>& transparent = storage.transparent;
  opaque.clear();
  transparent.clear();
  for (size_t k = 0; k < storage.used; ++k)
    (storage.prepared[k].shader->transparent ? transparent : opaque).push_back(&storage.prepared[k]);
  // Often in order already (sprites on one plane): a look costs less than a sort.
  auto sorted = [](std::vector<Prepared*>& items, auto before) {
    if (!std::is_sorted(items.begin(), items.end(), before)) std::stable_sort(items.begin(), items.end(), before);
  };
  sorted(opaque, [](Prepared* a, Prepared* b) { return a->depth < b->depth; });
  sorted(transparent, [](Prepared* a, Prepared* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->depth > b->depth;
  });
}

// Walks the live renderers the camera sees into storage, their triangles in one store, and
// orders them. True when every renderer draws the same until something notes a change.
bool Prepare(FrameStorage& storage, const Camera& camera, const Matrix4x4& view) {
  std::vector<Prepared>& prepared = storage.prepared;
  std::vector<DrawVertex>& geometry = storage.geometry;
  std::vector<uint32_t>& geometryIndices = storage.geometryIndices;
  geometry.clear();
  geometryIndices.clear();
  storage.unbuilt.clear();
  storage.used = 0;
  bool keepable = true;
  ShaderLookup shaders(camera.GetReplacementShader());
  const int cullingMask = camera.GetCullingMask();
  for (Renderer* r : Renderer::Live()) {
    if (!Sees(cullingMask, r->GetSceneObject()->GetLayer())) continue;
    auto firstVertex = static_cast<uint32_t>(geometry.size());
    auto firstIndex = static_cast<uint32_t>(geometryIndices.size());
    RenderItem item{geometry, geometryIndices};
    keepable = keepable && r->DrawsTheSameUntilChanged();
    if (!r->Build(item)) {
      geometry.resize(firstVertex);
      geometryIndices.resize(firstIndex);
      storage.unbuilt.push_back(r);
      continue;
    }
    for (size_t k = firstIndex; k < geometryIndices.size(); ++k) geometryIndices[k] += firstVertex;
    if (storage.used == prepared.size()) prepared.emplace_back();
    Prepared& p = prepared[storage.used++];
    Describe(p, *r, item, shaders, view);
    p.firstVertex = firstVertex;
    p.vertexCount = static_cast<uint32_t>(geometry.size()) - firstVertex;
    p.firstIndex = firstIndex;
    p.indexCount = static_cast<uint32_t>(geometryIndices.size()) - firstIndex;
  }
  Order(storage);
  return keepable;
}

// Builds again, in place, the items whose renderers changed on their own since `since` (a
// move, a colour); false when that cannot be done in place and the whole walk is needed.
bool Update(FrameStorage& storage, const Camera& camera, const Matrix4x4& view, uint64_t since) {
  for (Renderer* r : storage.unbuilt)
    if (r->ChangedSince(since)) return false;
  ShaderLookup shaders(camera.GetReplacementShader());
  std::vector<DrawVertex>& vertices = storage.vertices;
  std::vector<uint32_t>& indices = storage.indices;
  bool updated = false;
  for (size_t k = 0; k < storage.used; ++k) {
    Prepared& p = storage.prepared[k];
    if (!p.renderer->ChangedSince(since)) continue;
    vertices.clear();
    indices.clear();
    RenderItem item{vertices, indices};
    if (!p.renderer->Build(item) || vertices.size() != p.vertexCount || indices.size() != p.indexCount) return false;
    std::copy(vertices.begin(), vertices.end(), storage.geometry.begin() + p.firstVertex);
    for (size_t n = 0; n < indices.size(); ++n) storage.geometryIndices[p.firstIndex + n] = indices[n] + p.firstVertex;
    Describe(p, *p.renderer, item, shaders, view);
    updated = true;
  }
  if (updated) Order(storage);
  return true;
}

// What a camera prepared last time, drawn again while nothing it was made from has changed.
struct Kept {
  bool valid = false;
  uint64_t changes = 0;
  uint64_t rendererChanges = 0;
  Matrix4x4 view, projection;
  int cullingMask = 0;
  std::string replacement;
  FrameStorage storage;
};

Kept& KeptFor(const Camera& camera) {
  static auto* kept = new RecentlyDrawn<Kept, 8>;
  return kept->For(camera.GetInstanceID());
}

void DrawScene(Camera& camera, RenderTarget& target, Rect pixels) {
  target.BindForDrawing();
  glViewport(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
             static_cast<GLsizei>(pixels.height));
  Clear(camera, target, pixels);
  Matrix4x4 view = camera.GetWorldToCameraMatrix();
  Matrix4x4 projection = camera.GetProjectionMatrix();
  Matrix4x4 viewProjection = projection * view;

  // A camera rendered from inside another's drawing prepares storage of its own.
  FrameStorage nested;
  Kept* kept = drawing ? nullptr : &KeptFor(camera);
  FrameStorage& storage = kept ? kept->storage : nested;
  struct Drawing {
    bool outer = !drawing;
    Drawing() { drawing = true; }
    ~Drawing() {
      if (outer) drawing = false;
    }
  } scope;
  if (!kept) {
    Prepare(storage, camera, view);
  } else {
    // Counted before the walk: a change noted while walking shows in the next frame too.
    const uint64_t rendererChanges = DrawChanges::RendererCount();
    if (!kept->valid || kept->changes != DrawChanges::SceneCount() || kept->view != view ||
        kept->projection != projection || kept->cullingMask != camera.GetCullingMask() ||
        kept->replacement != camera.GetReplacementShader() ||
        (kept->rendererChanges != rendererChanges && !Update(storage, camera, view, kept->rendererChanges))) {
      kept->changes = DrawChanges::SceneCount();
      kept->valid = Prepare(storage, camera, view);
      kept->view = view;
      kept->projection = projection;
      kept->cullingMask = camera.GetCullingMask();
      kept->replacement = camera.GetReplacementShader();
    }
    kept->rendererChanges = rendererChanges;
  }
  DrawInBatches(storage, storage.opaque, viewProjection);
  DrawProjectors(storage, storage.opaque, viewProjection);
  DrawInBatches(storage, storage.transparent, viewProjection);
  if (Drawer()) {
    target.BindForDrawing();
    glViewport(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y), static_cast<GLsizei>(pixels.width),
               static_cast<GLsizei>(pixels.height));
    Drawer()(camera, viewProjection);
  }
  target.Resolve();
}

// Effects run in the order GetComponents returns them. One that is also a Behaviour counts only
// while active and enabled.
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
