/*
 * Places child rectangles in wrapped lines in one pass with a running cursor. Start, a size change
 * and Flush only set the dirty mark, and the next Update clears it and runs UpdateLayout;
 * FlushImmediate does both at once.
 */
#include "shell/ui/FlowLayoutGroup.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::UI {

using Engine::Log;
using Engine::UIRect;
using Engine::Vector2;

void FlowLayoutGroup::Start() {
  rect = dynamic_cast<UIRect*>(GetTransform());
  dirty = true;
}

void FlowLayoutGroup::Update() {
  if (!dirty) return;
  dirty = false;
  UpdateLayout();
}

void FlowLayoutGroup::FlushImmediate() {
  // Asked before the first frame, the group has not looked its rectangle up yet.
  if (!rect && !HasStarted()) rect = dynamic_cast<UIRect*>(GetTransform());
  dirty = false;
  UpdateLayout();
}

void FlowLayoutGroup::UpdateLayout() {
  UIRect* group = rect.Get();
  if (!group) {
    Log::WarningFormat("[FlowLayoutGroup] '{0}' has no UI rectangle to lay its children out in",
                       GetSceneObject()->GetName());
    return;
  }
  Engine::Rect area = group->GetRect();
  Vector2 pivot = group->GetPivot();
  float width = area.width;
  float height = area.height;
  // The inset top-left corner relative to the group's pivot: a 200 by 100 group with pivot 0.5 and
  // padding 10 gives (-90, 40).
  Vector2 origin{padding.x - width * pivot.x, (1 - pivot.y) * height - padding.y};
  float lineWidth = width - 2 * padding.x;

  float lineX = 0, lineY = 0, lineMax = 0;
  for (int i = 0; i < group->GetChildCount(); ++i) {
    Engine::Transform* child = group->GetChild(i);
    if (skipInactive && !child->GetSceneObject()->IsActive()) continue;
    auto* item = dynamic_cast<UIRect*>(child);
    if (!item) continue;  // without a UI rectangle a child has no size to take a place with
    Engine::Rect r = item->GetRect();
    Vector2 q = item->GetPivot();
    float w = r.width, h = r.height;
    // The first child of a line never wraps, however wide it is. With lineWidth 180, spacing 10
    // and children 80 wide, the second ends at 170 and stays; the third would end at 260 and
    // wraps.
    if (lineX != 0 && lineX + w > lineWidth) {
      lineY -= lineMax + spacing.y;
      lineX = 0;
      lineMax = 0;
    }
    item->SetLocalPosition({origin.x + lineX + w * q.x, origin.y + lineY - (1 - q.y) * h, 0});
    lineX += w + spacing.x;
    lineMax = std::max(lineMax, h);
  }
}

}  // namespace Vestan::UI
