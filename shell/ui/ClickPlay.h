#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/UIRect.h"

namespace Vestan::UI {

// A tap effect: when a single finger is lifted anywhere on the screen, the effect object moves
// to the tap inside the own rectangle, shows, and plays the skeleton's starting animation once
// from the start; when that completes, the effect hides again. A tap while it plays restarts
// it at the new point. It reads touches directly, not UI pointer events, so a mouse does not
// trigger it.
class ClickPlay : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "ClickPlay";
  template <class V>
  static void Fields(V& v) {
    v("target", &ClickPlay::target);
    v("skeleton", &ClickPlay::skeleton);
    v("rect", &ClickPlay::rect);
    v("handleEnd", &ClickPlay::handleEnd);
  }

  // The effect object, placed in the local space of rect (it is meant to be a child of it).
  Engine::Ref<Engine::UIRect> target;
  Engine::Ref<Engine::SkeletonGraphic> skeleton;
  Engine::Ref<Engine::UIRect> rect;
  // The completion handler still has to be subscribed (set before the first frame).
  bool handleEnd = false;

  // Shows and plays at a point in screen pixels.
  void Play(Engine::Vector2 screenPoint);
  // Hides the effect.
  void PlayEnd(const Engine::AnimationState::EntryHandle& trackEntry);

  void Start() override;
  void Update() override;

 private:
  // The screen point on the rectangle's plane in its local space, taking screen pixels as
  // world units (a screen-space overlay, no camera); false when the plane is edge-on.
  bool ScreenPointToLocalPoint(Engine::Vector2 screenPoint, Engine::Vector2& local) const;
};

}  // namespace Vestan::UI
