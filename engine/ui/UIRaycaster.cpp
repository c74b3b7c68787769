/*
 * Gathers hits by walking each root canvas in drawing order, then reverses the whole list so that
 * what is drawn last comes first.
 */
#include "engine/ui/UIRaycaster.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Engine {

namespace {
// Depth first in drawing order: an object before its children, children in sibling order.
void CollectHits(SceneObject& object, Vector2 point, std::vector<RaycastResult>& hits) {
  // An inactive object takes its whole subtree out of the test.
  if (!object.IsActiveInHierarchy()) return;
  for (Graphic* g : object.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled() && g->IsRaycastTarget() && g->HitsScreenPoint(point)) {
      hits.push_back({Ref<SceneObject>(&object), point});
      // One hit per object, however many of its graphics contain the point.
      break;
    }
  Transform* t = object.GetTransform();
  for (int i = 0; i < t->GetChildCount(); ++i) CollectHits(*t->GetChild(i)->GetSceneObject(), point, hits);
}
}  // namespace

std::vector<RaycastResult> UIRaycaster::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> hits;
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
    // Fitted first, so the hit tests work on rectangles laid out for the screen.
    canvas->FitToScreen();
    CollectHits(*canvas->GetSceneObject(), screenPoint, hits);
  }
  return {hits.rbegin(), hits.rend()};
}

RaycastResult UIRaycaster::Raycast(Vector2 screenPoint) {
  auto hits = RaycastAll(screenPoint);
  return hits.empty() ? RaycastResult{} : hits.front();
}

}  // namespace Engine
