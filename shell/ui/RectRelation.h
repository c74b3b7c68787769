#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/RectSizeHandler.h"
#include "engine/ui/UIRect.h"
#include "shell/ui/RectRelationType.h"

namespace Vestan::UI {

// Keeps another UI rectangle, the target, in a fixed relation to the rectangle it sits on
// while that one changes size: a badge following the right edge of a growing label, a panel
// growing with the text above it. Both rectangles are recorded once as a baseline (at the first
// enabling that finds them both); afterwards the target is moved or resized by the change of
// the own size since the baseline, on the next frame or at once with realTime.
class RectRelation : public Engine::Behaviour, public Engine::RectSizeHandler {
 public:
  static constexpr std::string_view TypeName = "RectRelation";
  template <class V>
  static void Fields(V& v) {
    v("target", &RectRelation::target);
    v("types", &RectRelation::types);
    v("realTime", &RectRelation::realTime);
    v("rect", &RectRelation::rect);
    v("startRect", &RectRelation::startRect);
    v("targetStartRect", &RectRelation::targetStartRect);
    v("targetStartPosition", &RectRelation::targetStartPosition);
    v("started", &RectRelation::started);
    v("dirty", &RectRelation::dirty);
  }

  Engine::Ref<Engine::UIRect> target;
  // Applied in this order.
  std::vector<RectRelationType> types{RectRelationType::Bottom};
  bool realTime = false;
  Engine::Ref<Engine::UIRect> rect;
  Engine::Rect startRect;
  Engine::Rect targetStartRect;
  Engine::Vector3 targetStartPosition;
  bool started = false;
  bool dirty = false;

  // Records the baseline, once.
  void StartRelation();
  // Applies the relations now; nothing before the baseline is recorded.
  void UpdateRelation();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnRectSizeChanged() override;
};

}  // namespace Vestan::UI
