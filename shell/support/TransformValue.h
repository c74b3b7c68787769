#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"

namespace Vestan::Support {

// One child and the value it is sorted on. The order puts the larger value first; equal values
// compare equal.
struct TransformValue {
  template <class V>
  static void Fields(V& v) {
    v("transform", &TransformValue::transform);
    v("value", &TransformValue::value);
  }

  Engine::Ref<Engine::Transform> transform;
  float value = 0;

  // Negative when this comes first, positive when other does, 0 for equal values.
  int CompareTo(const TransformValue& other) const { return value > other.value ? -1 : (value < other.value ? 1 : 0); }
  bool operator<(const TransformValue& other) const { return CompareTo(other) < 0; }
};

}  // namespace Vestan::Support
