#pragma once

#include <cstdint>

namespace Engine {

// The frame clock, as seen by everything that runs during a frame. Written only by the world.
class Time {
 public:
  static double time() { return state().time; }  // scaled, at the start of the frame
  static float deltaTime() { return static_cast<float>(state().deltaTime); }
  static float unscaledDeltaTime() { return static_cast<float>(state().unscaledDeltaTime); }
  static double realtimeSinceStartup() { return state().realtime; }
  static int64_t frameCount() { return state().frameCount; }
  static float timeScale() { return static_cast<float>(state().timeScale); }
  static void SetTimeScale(float scale) { state().timeScale = scale < 0 ? 0 : scale; }

  struct State {
    double time = 0;
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double realtime = 0;
    int64_t frameCount = 0;
    double timeScale = 1;
  };
  static State& state();
};

}  // namespace Engine
