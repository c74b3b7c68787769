#pragma once

#include <string_view>

#include "engine/core/DrawChanges.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectSizeHandler.h"
#include "engine/ui/UIMesh.h"

namespace Engine {

class VertexHelper;

// A graphic that builds its own mesh: OnPopulateMesh fills a vertex helper whenever the
// vertices are marked dirty, the rectangle's size changes or the colour changed since the last
// build. The mesh is rebuilt before it is drawn: the render phase of every frame rebuilds the
// dirty live mesh graphics once, and GetMesh rebuilds on demand. However often it is marked in
// a frame, a graphic is rebuilt at most once for it.
class MeshGraphic : public Graphic, public RectSizeHandler {
 public:
  static constexpr std::string_view TypeName = "MeshGraphic";

  void SetVerticesDirty() {
    verticesDirty_ = true;
    DrawChanges::NoteInterface();
  }
  // True when the next draw needs a new mesh.
  bool NeedsRebuild() const { return verticesDirty_ || !(GetColor() == builtColor_); }
  // The mesh as it is to be drawn, rebuilt first when it needs it.
  const UIMesh& GetMesh();
  // Rebuilds now. An error of OnPopulateMesh is logged and leaves the mesh empty.
  void Rebuild();
  // How many times the mesh was built (for tools and tests that watch the work done).
  int GetRebuildCount() const { return rebuildCount_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnRectSizeChanged() override { SetVerticesDirty(); }

  // Rebuilds every live mesh graphic that needs it; the render phase runs it.
  static void RebuildLive();

 protected:
  // Fills the mesh in the graphic's local space. The default is the rectangle in the graphic's colour.
  virtual void OnPopulateMesh(VertexHelper& vh);

 private:
  UIMesh mesh_;
  bool verticesDirty_ = true;
  Color builtColor_;
  int rebuildCount_ = 0;
};

}  // namespace Engine
