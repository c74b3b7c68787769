/*
 * Shifts a layer as its driver's angles change. Start fixes the rest position and speed, and
 * Update offsets from that rest position, so shifts do not accumulate.
 */
#include "shell/support/MovingLayer.h"

#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::Support {

namespace {
constexpr const char* kDefaultObjectName = "Main/Focus";
const bool kResetRegistered =
    Engine::ResetRegistry::Add("MovingLayer", [] { MovingLayer::defaultObjectName = kDefaultObjectName; });
}  // namespace

std::string MovingLayer::defaultObjectName = kDefaultObjectName;

void MovingLayer::SetTarget(Engine::SceneObject* target) {
  if (target) moving = target->GetComponent<Moving3D>();
}

void MovingLayer::Start() {
  p = startPosition = GetTransform()->GetLocalPosition();
  // A ratio of 0.01 at z = 20 gives 0.2, so a yaw of 30 moves x by 6.
  speed = speedRatio * startPosition.z;
  // A driver that is already set wins over the lookup by name.
  if (!moving) SetTarget(Engine::SceneObject::Find(defaultObjectName));
}

void MovingLayer::Update() {
  Moving3D* driver = moving.Get();
  if (!driver) return;
  Engine::Vector2 now{driver->eulerAngles.x, driver->eulerAngles.y};
  if (now == angles) return;
  angles = now;
  p.x = startPosition.x + now.y * speed;
  p.y = startPosition.y + now.x * speed;
  GetTransform()->SetLocalPosition(p);
}

}  // namespace Vestan::Support
