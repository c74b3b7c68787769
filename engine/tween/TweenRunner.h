#pragma once

#include <memory>
#include <vector>

namespace Engine {

class TweenState;

// Holds the running tweens (class-wide) and advances them once a frame in the world's tween
// phase; the phase is joined when the first tween starts.
class TweenRunner {
 public:
  static void Add(std::shared_ptr<TweenState> tween);
  // One frame of scaled time for every running tween; finished ones are dropped.
  static void Step(double deltaTime);
  static size_t RunningCount();
};

}  // namespace Engine
