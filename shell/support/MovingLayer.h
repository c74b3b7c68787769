#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "shell/support/Moving3D.h"

namespace Vestan::Support {

// A parallax layer: shifts its object from its rest position by the driving camera motion's
// yaw (x) and pitch (y) times speed, which grows with the layer's depth (its start local z).
class MovingLayer : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "MovingLayer";
  template <class V>
  static void Fields(V& v) {
    v("speedRatio", &MovingLayer::speedRatio);
    v("moving", &MovingLayer::moving);
    v("startPosition", &MovingLayer::startPosition);
    v("speed", &MovingLayer::speed);
    v("angles", &MovingLayer::angles);
    v("p", &MovingLayer::p);
  }

  // Where layers without a driver look for one.
  static std::string defaultObjectName;

  float speedRatio = 0.01f;
  Engine::Ref<Moving3D> moving;
  Engine::Vector3 startPosition;
  float speed = 0;
  Engine::Vector2 angles;  // the driver's (pitch, yaw) last applied
  Engine::Vector3 p;

  // The target's Moving3D (none if it has none) drives the layer; a missing target changes nothing.
  void SetTarget(Engine::SceneObject* target);

  void Start() override;
  void Update() override;
};

}  // namespace Vestan::Support
