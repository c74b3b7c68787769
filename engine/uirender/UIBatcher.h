#pragma once

#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/uirender/UIBatch.h"

namespace Engine {

class Canvas;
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
  const std::vector<UIBatch>& batches() const { return batches_; }

 private:
  struct Scope {
    int stencil = 0;  // masks above
    bool clip = false;
    Vector4 clipRect;  // min x, min y, max x, max y, world space
  };
  void Visit(Transform& t, Scope scope);
  // Adds a graphic's geometry (or, for a graphic-less mask, its rectangle) in the given state.
  void Emit(Graphic* graphic, UIRect& rect, const Scope& scope, StencilMode stencil, int ref, bool colorWrite);
  UIBatch& Open(const UIBatch& state);
  void Quad(UIBatch& b, const Matrix4x4& m, Rect position, Rect uv, Color color);

  std::vector<UIBatch> batches_;
  float pixelsPerUnit_ = 1;
  float rootScale_ = 1;
};

}  // namespace Engine
