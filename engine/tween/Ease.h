#pragma once

namespace Engine {

// How a tween's progress (0 to 1 in time) maps to progress in value.
enum class Ease {
  Linear,
  OutQuad,  // the default: fast start, gentle stop
  OutCubic,
};

// The eased progress for a time progress t in [0, 1].
inline float EaseValue(Ease ease, float t) {
  float u = 1.0f - t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return 1.0f - u * u;
    case Ease::OutCubic:
      return 1.0f - u * u * u;
  }
  return t;
}

}  // namespace Engine
