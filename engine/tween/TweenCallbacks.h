#pragma once

#include <functional>

#include "engine/math/Color.h"

namespace Engine {

// The callback types a tween takes. They are plain named function types so the script layer
// can register converters to exactly these.
using TweenCallback = std::function<void()>;
using TweenFloatGetter = std::function<float()>;
using TweenFloatSetter = std::function<void(float)>;
using TweenColorGetter = std::function<Color()>;
using TweenColorSetter = std::function<void(Color)>;

}  // namespace Engine
