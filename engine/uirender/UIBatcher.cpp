/*
 * Walks a canvas's objects depth first and turns their graphics into batches of world-space
 * vertices. Visit hands the stencil depth and clipping rectangle down by value, EmitAndRecord
 * notes where a graphic's vertices landed, Emit works out the geometry and state, and Open picks
 * the batch that Quad or the mesh copy appends to. Update later runs the recorded graphics through
 * the same Emit, but into a scratch batch, and overwrites their vertices in place. It relies on
 * the records and batches of the last Build, so Build has to come first and again whenever Update
 * returns false.
 */
#include "engine/uirender/UIBatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ShaderLibrary.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/TextDrawer.h"

namespace Engine {

namespace {
// The canvas's reference pixels per unit: a sprite of 100 pixels per unit is drawn at its pixel size.
constexpr float kReferencePixelsPerUnit = 100;

// The material's main texture wins over its render texture; null means it has neither.
const Asset* MaterialTexture(const Graphic& g) {
  const auto& m = g.GetMaterial();
  if (m && m->mainTexture()) return m->mainTexture().get();
  if (m && m->GetRenderTexture(Material::kMainTexture)) return m->GetRenderTexture(Material::kMainTexture).get();
  return nullptr;
}

// The name serves this frame, and the asset lets TextureOf look the name up again when the batch
// is kept for later frames.
void DrawFrom(UIBatch& state, const Asset* asset) {
  state.textureAsset = asset;
  state.texture = TextureCache::Get(asset);
}

// The corners of a world-space rectangle (axis-aligned in x and y).
Vector4 WorldBounds(UIRect& rect) {
  // A rotated rectangle gives the box around it: a square of side 1 turned by 45 degrees gives a
  // box about 1.41 wide.
  Vector3 c[4];
  rect.GetWorldCorners(c);
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1, y1};
}

bool Live(const Behaviour* b) { return b && b->IsActiveAndEnabled(); }

// A batch takes the state, empty, keeping its geometry's storage from the frame before.
UIBatch& Restart(UIBatch& b, const UIBatch& state) {
  // The vectors are moved out first because assigning the state would overwrite them with its own;
  // clearing them afterwards keeps their capacity.
  std::vector<DrawVertex> vertices = std::move(b.vertices);
  std::vector<uint32_t> indices = std::move(b.indices);
  b = state;
  b.vertices = std::move(vertices);
  b.indices = std::move(indices);
  b.vertices.clear();
  b.indices.clear();
  return b;
}

}  // namespace

void UIBatcher::Build(Canvas& root) {
  used_ = 0;
  keepable_ = true;
  emitted_.clear();
  // Screen pixels per unit of the canvas's own space; a world-space canvas has no fixed one.
  pixelsPerUnit_ = root.GetRenderMode() == Canvas::RenderMode::WorldSpace ? 1 : root.GetScaleFactor();
  rootScale_ = root.GetTransform() ? std::fabs(root.GetTransform()->GetLossyScale().y) : 1;
  // Entries are keyed by material address and hold until the next build, Update included.
  shaders_.clear();
  if (Transform* t = root.GetTransform()) Visit(*t, Scope{});
}

unsigned UIBatcher::TextureOf(const UIBatch& batch) {
  return batch.glyphs ? TextDrawer::AtlasTexture() : TextureCache::Get(batch.textureAsset);
}

// The first cast that fits decides the kind, so MeshGraphic is tried before Graphic, its base. The
// reference points into roles_, which may move when a new type is added, so finish with it before
// the next call.
const UIBatcher::Roles& UIBatcher::RolesOf(const Component& c) {
  const ComponentType* type = &c.GetType();
  for (const Roles& r : roles_)
    if (r.type == type) return r;
  Roles r;
  r.type = type;
  r.behaviour = dynamic_cast<const Behaviour*>(&c) != nullptr;
  r.rect = dynamic_cast<const UIRect*>(&c) != nullptr;
  if (dynamic_cast<const Image*>(&c))
    r.kind = Kind::Image;
  else if (dynamic_cast<const RawImage*>(&c))
    r.kind = Kind::RawImage;
  else if (dynamic_cast<const Text*>(&c))
    r.kind = Kind::Text;
  else if (dynamic_cast<const MeshGraphic*>(&c))
    r.kind = Kind::MeshGraphic;
  else if (dynamic_cast<const Graphic*>(&c))
    r.kind = Kind::OtherGraphic;
  else if (dynamic_cast<const Mask*>(&c))
    r.kind = Kind::Mask;
  else if (dynamic_cast<const RectMask2D*>(&c))
    r.kind = Kind::RectMask;
  roles_.push_back(r);
  return roles_.back();
}

const ShaderDefinition& UIBatcher::ShaderOf(const Graphic& g) {
  const Material* m = g.GetMaterial().get();
  // Graphics without a material share the entry under the null key.
  auto [it, fresh] = shaders_.try_emplace(m, nullptr);
  if (fresh)
    it->second = &ShaderLibrary::Find(m ? std::string_view(m->shaderName()) : ShaderLibrary::kUIDefault,
                                      ShaderLibrary::kUIDefault);
  return *it->second;
}

// Only the last batch can be joined, since joining an earlier one would change the drawing order.
// The reference may dangle after the next Open, which can grow batches_.
UIBatch& UIBatcher::Open(const UIBatch& state) {
  opened_ = true;
  // The opened position is left alone here: Update takes it from the record instead.
  if (intoScratch_) return Restart(scratch_, state);
  if (used_ > 0 && batches_[used_ - 1].SameState(state)) {
    openedBatch_ = used_ - 1;
    // New vertices start after those already there: a batch of two quads puts the next graphic at
    // vertex 8.
    openedFirst_ = batches_[used_ - 1].vertices.size();
    return batches_[used_ - 1];
  }
  if (used_ == batches_.size()) batches_.emplace_back();
  openedBatch_ = used_;
  openedFirst_ = 0;
  return Restart(batches_[used_++], state);
}

// Adds nothing for an empty rectangle, so a graphic's vertex count can change with its size.
void UIBatcher::Quad(UIBatch& b, const Matrix4x4& m, Rect p, Rect uv, Color color) {
  if (p.width == 0 || p.height == 0) return;
  auto base = static_cast<uint32_t>(b.vertices.size());
  // The colour is converted once for the four corners.
  const DrawVertex corner = DrawVertex::Make({}, color, {});
  const float xs[4] = {p.xMin(), p.xMax(), p.xMax(), p.xMin()}, ys[4] = {p.yMin(), p.yMin(), p.yMax(), p.yMax()};
  const float us[4] = {uv.xMin(), uv.xMax(), uv.xMax(), uv.xMin()}, vs[4] = {uv.yMin(), uv.yMin(), uv.yMax(), uv.yMax()};
  for (int i = 0; i < 4; ++i) {
    DrawVertex& v = b.vertices.emplace_back(corner);
    v.position = m.MultiplyPoint3x4({xs[i], ys[i], 0});
    v.uv = {us[i], vs[i]};
  }
  // Indices count from the batch's first vertex: with 4 vertices already there, the quad is 4, 5,
  // 6 and 6, 7, 4.
  const uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
  b.indices.insert(b.indices.end(), std::begin(quad), std::end(quad));
}

// Returning without calling Open leaves opened_ false, which tells the callers that nothing was
// drawn. That happens for a text without quads, a mesh without indices and a graphic of no handled
// kind.
void UIBatcher::Emit(const Emitted& what, const Matrix4x4& m) {
  Graphic* graphic = what.graphic;
  const Kind kind = what.kind;
  UIRect& rect = *what.rect;
  UIBatch state;
  state.stencil = what.stencil;
  state.stencilRef = what.ref;
  state.colorWrite = what.colorWrite;
  state.clip = what.scope.clip;
  state.clipRect = what.scope.clipRect;
  Rect r = rect.GetRect();
  if (!graphic) {
    // A mask without a graphic clips to its rectangle.
    state.shader = &ShaderLibrary::Find(ShaderLibrary::kUIDefault, ShaderLibrary::kUIDefault);
    DrawFrom(state, nullptr);
    Quad(Open(state), m, r, Rect(0, 0, 1, 1), Color::white());
    return;
  }
  state.shader = &ShaderOf(*graphic);
  state.material = graphic->GetMaterial().get();
  Color color = graphic->GetColor();

  if (kind == Kind::Image) {
    auto* image = static_cast<Image*>(graphic);
    const auto& sprite = image->GetSprite();
    // Without a picture the image is a plain rectangle in its colour, over the material's texture
    // if there is one.
    if (!sprite || !sprite->texture()) {
      DrawFrom(state, MaterialTexture(*graphic));
      Quad(Open(state), m, r, Rect(0, 0, 1, 1), color);
      return;
    }
    const Texture2D& tex = *sprite->texture();
    DrawFrom(state, &tex);
    // At least 1, so an empty texture does not cause a division by zero.
    float tw = std::max(1, tex.width()), th = std::max(1, tex.height());
    Rect sr = sprite->rect();
    Rect uv(sr.x / tw, sr.y / th, sr.width / tw, sr.height / th);
    Vector4 border = sprite->border();
    bool sliced =
        image->GetImageType() == Image::Type::Sliced && (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0);
    UIBatch& b = Open(state);
    if (!sliced) {
      Quad(b, m, r, uv, color);
      return;
    }
    // Nine-slicing: borders keep their size (scaled down together when the rectangle is smaller).
    float ppu = sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() / kReferencePixelsPerUnit : 1;
    // A 20-pixel border of a sprite with 200 pixels per unit has ppu 2 and is drawn 10 units wide.
    float left = border.x / ppu, bottom = border.y / ppu, right = border.z / ppu, top = border.w / ppu;
    // Borders of 30 and 30 in a width of 40 get the factor 40 / 60 and become about 20 each,
    // leaving no middle. The sum is tested above 0 to keep it from dividing by zero.
    float fx = left + right > r.width && left + right > 0 ? r.width / (left + right) : 1;
    float fy = bottom + top > r.height && bottom + top > 0 ? r.height / (bottom + top) : 1;
    left *= fx, right *= fx, bottom *= fy, top *= fy;
    float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    // The cuts in the texture use the unscaled borders in pixels, so a shrunken corner still shows
    // its whole picture.
    float us[4] = {uv.xMin(), (sr.x + border.x) / tw, (sr.xMax() - border.z) / tw, uv.xMax()};
    float vs[4] = {uv.yMin(), (sr.y + border.y) / th, (sr.yMax() - border.w) / th, uv.yMax()};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        if (row == 1 && col == 1 && !image->GetFillCenter()) continue;
        Quad(b, m, Rect::MinMax(xs[col], ys[row], xs[col + 1], ys[row + 1]),
             Rect::MinMax(us[col], vs[row], us[col + 1], vs[row + 1]), color);
      }
    return;
  }
  if (kind == Kind::RawImage) {
    auto* raw = static_cast<RawImage*>(graphic);
    DrawFrom(state, raw->GetTexture() ? raw->GetTexture().get() : MaterialTexture(*graphic));
    Quad(Open(state), m, r, raw->GetUVRect(), color);
    return;
  }
  if (kind == Kind::Text) {
    auto* text = static_cast<Text*>(graphic);
    // Scaled inside the canvas too: sharp at the size it shows at.
    float inner = rootScale_ > 0 ? std::fabs(rect.GetLossyScale().y) / rootScale_ : 1;
    // The inner scale is the text's world scale without the root's: a canvas at 2 pixels per unit
    // with the text scaled by 0.5 inside it rasterises at 1.
    const TextMesh& mesh = TextDrawer::Layout(*text, r, pixelsPerUnit_ * inner);
    if (mesh.quads.empty()) return;
    state.glyphs = true;
    // Asked for after Layout, so glyphs it has just added are in the texture.
    state.texture = TextDrawer::AtlasTexture();
    UIBatch& b = Open(state);
    for (const TextQuad& q : mesh.quads)
      Quad(b, m, Rect::MinMax(q.positionMin.x, q.positionMin.y, q.positionMax.x, q.positionMax.y),
           Rect::MinMax(q.uvBottomLeft.x, q.uvBottomLeft.y, q.uvTopRight.x, q.uvTopRight.y), q.color);
    return;
  }
  if (kind == Kind::MeshGraphic) {
    auto* meshGraphic = static_cast<MeshGraphic*>(graphic);
    const UIMesh& mesh = meshGraphic->GetMesh();
    if (mesh.indices.empty()) return;
    DrawFrom(state, MaterialTexture(*graphic));
    UIBatch& b = Open(state);
    // Mesh indices count from the mesh's own first vertex, so they are shifted by what the batch
    // already holds.
    auto base = static_cast<uint32_t>(b.vertices.size());
    for (const UIVertex& v : mesh.vertices) {
      DrawVertex d;
      d.position = m.MultiplyPoint3x4(v.position);
      d.color[0] = v.color.r, d.color[1] = v.color.g, d.color[2] = v.color.b, d.color[3] = v.color.a;
      d.uv = v.uv0;
      b.vertices.push_back(d);
    }
    for (uint32_t i : mesh.indices)
      if (i < mesh.vertices.size()) b.indices.push_back(base + i);
  }
}

// An inactive object ends the walk for everything below it. Objects that are not a UIRect draw
// nothing themselves, but their children are still visited.
void UIBatcher::Visit(Transform& t, Scope scope) {
  SceneObject* o = t.GetSceneObject();
  if (!o || !o->IsActiveInHierarchy()) return;
  UIRect* rect = RolesOf(t).rect ? static_cast<UIRect*>(&t) : nullptr;
  const Matrix4x4 toWorld = t.GetLocalToWorldMatrix();
  // One walk over the components (this runs for every UI object every frame).
  Graphic* graphic = nullptr;
  Kind graphicKind = Kind::Other;
  Mask* mask = nullptr;
  bool clips = false;
  for (const auto& c : o->Components()) {
    const Roles& roles = RolesOf(*c);
    if (roles.kind == Kind::Other || !roles.behaviour) continue;
    auto* b = static_cast<Behaviour*>(c.get());
    if (!Live(b)) continue;
    if (roles.kind == Kind::Mask)
      mask = static_cast<Mask*>(b);
    else if (roles.kind == Kind::RectMask)
      clips = true;
    else if (!graphic)
      graphic = static_cast<Graphic*>(b), graphicKind = roles.kind;
  }
  // A mesh may change without a noted change, so one such graphic makes the whole canvas build
  // again next frame.
  if (graphicKind == Kind::MeshGraphic || graphicKind == Kind::OtherGraphic) keepable_ = false;
  // At depth 0 a mask increments with reference 1, and what lies below tests against 1. A mask
  // nested in it increments with 2, and each decrements with its own number once its children are
  // done.
  if (rect && mask) {
    // The mask's shape goes into the stencil buffer (shown or not) for what lies below it.
    EmitAndRecord(
        {graphic, graphicKind, rect, scope, StencilMode::Increment, scope.stencil + 1, mask->GetShowMaskGraphic()},
        toWorld);
  } else if (rect && graphic) {
    EmitAndRecord(
        {graphic, graphicKind, rect, scope, scope.stencil ? StencilMode::Test : StencilMode::Off, scope.stencil, true},
        toWorld);
  }
  // Only the children get the changed scope; the object's own graphic was emitted with the outer
  // one.
  Scope inner = scope;
  if (rect && mask) inner.stencil = scope.stencil + 1;
  if (clips && rect) {
    Vector4 b = WorldBounds(*rect);
    // Nested rectangles clip to their overlap: x from 0 to 100 inside x from 50 to 200 leaves 50
    // to 100.
    if (inner.clip)
      b = {std::max(b.x, inner.clipRect.x), std::max(b.y, inner.clipRect.y), std::min(b.z, inner.clipRect.z),
           std::min(b.w, inner.clipRect.w)};
    inner.clip = true;
    inner.clipRect = b;
  }
  for (int i = 0; i < t.GetChildCount(); ++i) Visit(*t.GetChild(i), inner);
  // Take the mask's shape away again so its later siblings are not clipped by it.
  if (rect && mask)
    EmitAndRecord({graphic, graphicKind, rect, scope, StencilMode::Decrement, scope.stencil + 1, false}, toWorld);
}

void UIBatcher::EmitAndRecord(const Emitted& what, const Matrix4x4& toWorld) {
  opened_ = false;
  Emit(what, toWorld);
  // A mask without a graphic has nothing to ask for changes, so it is not recorded. A graphic that
  // drew nothing is, so that Update notices when it changes.
  if (!what.graphic) return;
  Emitted& e = emitted_.emplace_back(what);
  e.drawn = opened_;
  if (!opened_) return;
  // The batch is kept as an index because batches_ may move as it grows.
  e.batch = openedBatch_;
  e.firstVertex = openedFirst_;
  e.vertexCount = batches_[openedBatch_].vertices.size() - openedFirst_;
}

// The records hold bare pointers, so the graphics and rectangles of the last build must still
// exist. On false, graphics handled earlier may already be overwritten, and the batches are
// complete again only after Build.
bool UIBatcher::Update(uint64_t since) {
  for (const Emitted& e : emitted_) {
    if (!e.graphic->ChangedSince(since)) continue;
    // A graphic that drew nothing has no place in a batch to be written to.
    if (!e.drawn) return false;
    intoScratch_ = true;
    opened_ = false;
    // The matrix is read anew because the graphic may have moved, while stencil and clipping come
    // from the record.
    Emit(e, e.rect->GetLocalToWorldMatrix());
    intoScratch_ = false;
    UIBatch& into = batches_[e.batch];
    // Another state belongs in another batch, and another vertex count would shift the graphics
    // after it. With both equal, a graphic made of quads keeps its indices, so copying the
    // vertices is enough.
    if (!opened_ || !scratch_.SameState(into) || scratch_.vertices.size() != e.vertexCount) return false;
    std::copy(scratch_.vertices.begin(), scratch_.vertices.end(),
              into.vertices.begin() + static_cast<std::ptrdiff_t>(e.firstVertex));
  }
  return true;
}

}  // namespace Engine
