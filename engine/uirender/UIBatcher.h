#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/uirender/UIBatch.h"

namespace Engine {

class Canvas;
class Component;
struct ComponentType;
class Graphic;
class Transform;
class UIRect;

// Turns a root canvas's hierarchy into batches, in hierarchy order (later siblings on top):
// images (simple and nine-sliced), raw images, texts, mesh-built graphics; masks add their shape
// to the stencil buffer around what is below them, rectangle masks clip it. Consecutive
// geometry of the same state joins the batch before it.
class UIBatcher {
 public:
  void Build(Canvas& root);
  std::span<const UIBatch> batches() const { return {batches_.data(), used_}; }
  // Whether every graphic of the last build draws the same until something notes a change
  // (DrawChanges): mesh-built graphics may change their meshes without one.
  bool KeepsUntilChanged() const { return keepable_; }
  // A batch's GL texture now: a picture applied again since is uploaded on the way.
  static unsigned TextureOf(const UIBatch& batch);
  // Builds again, in place, the graphics that moved or changed colour on their own since the
  // graphic count was `since`; false when one cannot be, and the canvas must be built again.
  bool Update(uint64_t since);

 private:
  struct Scope {
    int stencil = 0;  // masks above
    bool clip = false;
    Vector4 clipRect;  // min x, min y, max x, max y, world space
  };
  // What the walk does with a component type, found once per type rather than by casts on
  // every component of every frame.
  enum class Kind : uint8_t { Other, Image, RawImage, Text, MeshGraphic, OtherGraphic, Mask, RectMask };
  struct Roles {
    const ComponentType* type = nullptr;
    Kind kind = Kind::Other;
    bool behaviour = false;
    bool rect = false;  // a UIRect
  };
  const Roles& RolesOf(const Component& c);
  void Visit(Transform& t, Scope scope);
  // One graphic's geometry in a batch, and what it was made with.
  struct Emitted {
    Graphic* graphic = nullptr;
    Kind kind = Kind::Other;
    UIRect* rect = nullptr;
    Scope scope;
    StencilMode stencil = StencilMode::Off;
    int ref = 0;
    bool colorWrite = true;
    bool drawn = false;  // it opened a batch
    size_t batch = 0;
    size_t firstVertex = 0, vertexCount = 0;
  };
  void EmitAndRecord(const Emitted& what, const Matrix4x4& toWorld);
  // Adds a graphic's geometry (or, for a graphic-less mask, its rectangle) in the given state.
  void Emit(const Emitted& what, const Matrix4x4& m);
  // The shader of a graphic's material (none: the default), looked up once per build.
  const ShaderDefinition& ShaderOf(const Graphic& g);
  UIBatch& Open(const UIBatch& state);
  void Quad(UIBatch& b, const Matrix4x4& m, Rect position, Rect uv, Color color);

  // Batches of earlier frames stay allocated: the first used_ are this frame's.
  std::vector<UIBatch> batches_;
  size_t used_ = 0;
  std::unordered_map<const Material*, const ShaderDefinition*> shaders_;
  std::vector<Roles> roles_;
  std::vector<Emitted> emitted_;
  // While a graphic is built again, Open hands out this instead of a frame's batch.
  bool intoScratch_ = false;
  UIBatch scratch_;
  bool opened_ = false;
  size_t openedBatch_ = 0, openedFirst_ = 0;
  float pixelsPerUnit_ = 1;
  float rootScale_ = 1;
  bool keepable_ = true;
};

}  // namespace Engine
