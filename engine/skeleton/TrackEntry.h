#pragma once

#include <string>

namespace Engine {

// One animation playing on a track of an animation state.
struct TrackEntry {
  int trackIndex = 0;
  std::string animationName;
  // The animation's length in seconds, from the skeleton data.
  float animationEnd = 0;
  bool loop = false;
  // Seconds played since the animation was set (it keeps counting past the end).
  float trackTime = 0;
  // Times Complete was raised for it.
  int completions = 0;

  bool IsComplete() const { return trackTime >= animationEnd; }
};

}  // namespace Engine
