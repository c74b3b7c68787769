/*
 * Builds a graphic's mesh when its colour or dirty flag asks for it. An enabled graphic puts
 * itself in a shared list of weak handles, which a render-phase system walks; GetMesh makes the
 * same check on demand, so whichever comes first builds and the other finds nothing to do.
 */
#include "engine/ui/MeshGraphic.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VertexHelper.h"

namespace Engine {

namespace {
std::vector<Ref<MeshGraphic>>& Live() {
  static std::vector<Ref<MeshGraphic>> live;
  static bool registered = ResetRegistry::Add("MeshGraphic", [] { Live().clear(); });
  (void)registered;
  return live;
}
}  // namespace

const UIMesh& MeshGraphic::GetMesh() {
  if (NeedsRebuild()) Rebuild();
  return mesh_;
}

// The flag, colour and count are settled before OnPopulateMesh, so marking the vertices dirty
// during the build leads to another one, and a build that threw is not tried again until something
// changes.
void MeshGraphic::Rebuild() {
  verticesDirty_ = false;
  builtColor_ = GetColor();
  ++rebuildCount_;
  VertexHelper vh;
  try {
    OnPopulateMesh(vh);
    vh.FillMesh(mesh_);
  } catch (const std::exception& e) {
    mesh_.Clear();
    SceneObject* o = GetSceneObject();
    Log::ErrorFormat("{0} on '{1}' could not build its mesh: {2}", GetType().name, o ? o->GetName() : std::string("?"),
                     e.what());
  }
}

void MeshGraphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  UIRect* rect = GetUIRect();
  if (!rect) return;
  Rect r = rect->GetRect();
  Color32 c = Color32::From(GetColor());
  vh.AddVert({r.xMin(), r.yMin(), 0}, c);
  vh.AddVert({r.xMin(), r.yMax(), 0}, c);
  vh.AddVert({r.xMax(), r.yMax(), 0}, c);
  vh.AddVert({r.xMax(), r.yMin(), 0}, c);
  // The corners run from bottom left by way of top left; both triangles share the diagonal from 0
  // to 2.
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

void MeshGraphic::OnEnable() {
  Graphic::OnEnable();
  SetVerticesDirty();
  Live().emplace_back(this);
  World::Current().AddSystem("ui-meshes", FramePhase::Render, [] { RebuildLive(); });
}

void MeshGraphic::OnDisable() {
  auto& live = Live();
  // Handles of destroyed graphics are dropped too.
  live.erase(
      std::remove_if(live.begin(), live.end(), [this](const Ref<MeshGraphic>& r) { return !r || r.Get() == this; }),
      live.end());
}

void MeshGraphic::RebuildLive() {
  // A copy: a rebuild may enable or disable other graphics.
  std::vector<Ref<MeshGraphic>> live = Live();
  for (auto& ref : live)
    if (MeshGraphic* g = ref.Get(); g && g->IsActiveAndEnabled() && g->NeedsRebuild()) g->Rebuild();
}

}  // namespace Engine
