/*
 * Moves or resizes a target by how much the own rectangle has grown since a recorded baseline.
 * Awake finds the own rectangle, OnEnable records the baseline through StartRelation, and size
 * changes then reach UpdateRelation directly or through the dirty flag and Update. Results are
 * computed from the baseline and not from the last result, so repeated updates do not add up.
 */
#include "shell/ui/RectRelation.h"

namespace Vestan::UI {

using Engine::UIRect;

void RectRelation::Awake() { rect = dynamic_cast<UIRect*>(GetTransform()); }

void RectRelation::OnEnable() { StartRelation(); }

void RectRelation::Update() {
  if (!dirty) return;
  dirty = false;
  UpdateRelation();
}

void RectRelation::OnRectSizeChanged() {
  dirty = true;
  if (!realTime) return;
  dirty = false;
  UpdateRelation();
}

void RectRelation::StartRelation() {
  if (started || !rect || !target) return;
  started = true;
  startRect = rect->GetRect();
  targetStartRect = target->GetRect();
  targetStartPosition = target->GetLocalPosition();
}

void RectRelation::UpdateRelation() {
  UIRect* own = rect.Get();
  UIRect* follower = target.Get();
  // Without a baseline the whole size would count as growth and throw the target off.
  if (!own || !follower || types.empty() || !started) return;
  Engine::Rect now = own->GetRect();
  float dw = now.width - startRect.width;
  float dh = now.height - startRect.height;
  for (RectRelationType type : types) {
    // Read again for each type, so that a horizontal and a vertical relation combine: each writes
    // one axis and keeps the other. Of Left and Right, or Top and Bottom, the later one in the
    // list wins.
    Engine::Vector3 p = follower->GetLocalPosition();
    float px = own->GetPivot().x;
    switch (type) {
      case RectRelationType::Left:
        // Growth is split around the pivot. With pivot x 0.25 and a width going from 100 to 140,
        // the left edge moves 10 to the left and the right edge 30 to the right.
        follower->SetLocalPosition({targetStartPosition.x - dw * px, p.y, p.z});
        break;
      case RectRelationType::Right:
        follower->SetLocalPosition({targetStartPosition.x + dw * (1 - px), p.y, p.z});
        break;
      case RectRelationType::Top:
        follower->SetLocalPosition({p.x, targetStartPosition.y + dh, p.z});
        break;
      case RectRelationType::Bottom:
        follower->SetLocalPosition({p.x, targetStartPosition.y - dh, p.z});
        break;
      case RectRelationType::Width:
        follower->SetSizeWithCurrentAnchors(UIRect::Axis::Horizontal, dw + targetStartRect.width);
        break;
      case RectRelationType::Height:
        follower->SetSizeWithCurrentAnchors(UIRect::Axis::Vertical, dh + targetStartRect.height);
        break;
    }
  }
}

}  // namespace Vestan::UI
