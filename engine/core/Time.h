#pragma once

#include <cstdint>

namespace Engine {

// The frame clock, as seen by everything that runs during a frame. Written only by the world.
class Time {
 public:
  static double time() { return state_.time; }  // scaled, at the start of the frame
  static float deltaTime() { return static_cast<float>(state_.deltaTime); }
  static float unscaledDeltaTime() { return static_cast<float>(state_.unscaledDeltaTime); }
  static double realtimeSinceStartup() { return state_.realtime; }
  static int64_t frameCount() { return state_.frameCount; }
  static float timeScale() { return static_cast<float>(state_.timeScale); }
  static void SetTimeScale(float scale) { state().timeScale = scale < 0 ? 0 : scale; }

  struct State {
    double time = 0;
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double realtime = 0;
    int64_t frameCount = 0;
    double timeScale = 1;
  };
  // The clock to write to; its first use registers the reset. Reads above go straight to the
  // fields, without a call or a first-use check: the clock is read on every script call.
  static State& state();

 private:
  static State state_;
};

inline Time::State Time::state_{};

}  // namespace Engine
