/*
 * Ties a graphic to its UI rectangle and nearest canvas, and tests screen points against that
 * rectangle and the masks that clip it.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UIRect.h"

namespace Engine {

void Graphic::OnEnable() {
  if (!GetUIRect())
    Log::WarningFormat("{0} on '{1}' needs a UIRect transform; it takes no pointer hits", GetType().name,
                       GetSceneObject()->GetName());
}

UIRect* Graphic::GetUIRect() const { return dynamic_cast<UIRect*>(GetTransform()); }

Canvas* Graphic::GetCanvas() const {
  return GetSceneObject() ? GetSceneObject()->GetComponentInParent<Canvas>() : nullptr;
}

bool Graphic::HitsScreenPoint(Vector2 screenPoint) const {
  UIRect* rect = GetUIRect();
  if (!rect || !rect->ContainsScreenPoint(screenPoint)) return false;
  // The walk begins at the graphic's own object, so a mask there counts too. Masks are checked
  // before the root canvas ends the walk, so one on the root canvas's object also applies.
  for (Transform* t = GetTransform(); t; t = t->GetParent()) {
    SceneObject* o = t->GetSceneObject();
    for (Mask* mask : o->GetComponents<Mask>())
      if (mask->IsActiveAndEnabled() && !mask->ContainsScreenPoint(screenPoint)) return false;
    if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsRootCanvas()) break;
  }
  return true;
}

}  // namespace Engine
