/*
 * Turns the end of a lone touch into one run of an effect. Update hands the lifted finger's screen
 * position to Play, which maps it into the rectangle's local space, moves and shows the target
 * there and restarts the skeleton on track 0. The animation state's Complete event leads back to
 * PlayEnd, which hides the target again. Start must run first, because it finds the rectangle and
 * arms handleEnd.
 */
#include "shell/ui/ClickPlay.h"

#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::UI {

using Engine::Input;
using Engine::Vector2;
using Engine::Vector3;

void ClickPlay::Start() {
  rect = dynamic_cast<Engine::UIRect*>(GetTransform());
  handleEnd = true;
}

void ClickPlay::Update() {
  if (Input::touchCount() != 1) return;
  Engine::Touch touch = Input::GetTouch(0);
  if (touch.phase == Engine::TouchPhase::Ended) Play(touch.position);
}

bool ClickPlay::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const {
  Engine::UIRect* own = rect.Get();
  if (!own) return false;
  // A ray into the screen from the point, met with the rectangle's plane.
  Vector3 origin{screenPoint.x, screenPoint.y, -100};
  Vector3 direction = Vector3::forward();
  Vector3 normal = own->GetRotation() * Vector3::forward();
  float facing = Vector3::Dot(direction, normal);
  if (std::fabs(facing) < 1e-6f) return false;
  // For an unrotated rectangle at z = 0, facing is 1 and distance is 100, so the hit keeps the
  // screen point's x and y and lands at z = 0.
  float distance = Vector3::Dot(own->GetPosition() - origin, normal) / facing;
  Vector3 hit = origin + direction * distance;
  Vector3 scale = own->GetLossyScale();
  // A rectangle flattened to zero on either axis has no usable inverse transform.
  if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f) return false;
  local = own->InverseTransformPoint(hit).xy();
  return true;
}

void ClickPlay::Play(Vector2 screenPoint) {
  Vector2 local;
  if (!ScreenPointToLocalPoint(screenPoint, local)) return;
  if (Engine::UIRect* effect = target.Get()) {
    effect->SetLocalPosition({local.x, local.y, 0});
    effect->GetSceneObject()->SetActive(true);
  }
  Engine::SkeletonGraphic* graphic = skeleton.Get();
  if (!graphic) return;
  Engine::AnimationState& state = graphic->GetAnimationState();
  state.ClearTracks();
  try {
    state.SetAnimation(0, graphic->startingAnimation, false);
  } catch (const std::exception& e) {
    Engine::Log::ErrorFormat("[ClickPlay] '{0}' cannot play: {1}", GetSceneObject()->GetName(), e.what());
  }
  // The handler stays on the animation state across taps, so it is added only once; adding it per
  // tap would pile up calls to PlayEnd. It holds a Ref, which is checked before the call.
  if (handleEnd) {
    handleEnd = false;
    Engine::Ref<ClickPlay> self(this);
    state.Complete.Add([self](const Engine::AnimationState::EntryHandle& entry) {
      if (ClickPlay* play = self.Get()) play->PlayEnd(entry);
    });
  }
}

void ClickPlay::PlayEnd(const Engine::AnimationState::EntryHandle&) {
  if (Engine::UIRect* effect = target.Get()) effect->GetSceneObject()->SetActive(false);
}

}  // namespace Vestan::UI
