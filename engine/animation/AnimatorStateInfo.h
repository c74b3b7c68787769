#pragma once

#include <string_view>

namespace Engine {

// The state a layer of an animator is in. Hashes are Animator::StringToHash of the state's
// name ("Open") and of its full path ("Base Layer.Open").
struct AnimatorStateInfo {
  int shortNameHash = 0;
  int fullPathHash = 0;
  // Seconds played over the state's length: 0 at the start, 1 at the end, more after it.
  float normalizedTime = 0;
  float length = 0;  // seconds

  // True when name is the state's name or its full path.
  bool IsName(std::string_view name) const;
};

}  // namespace Engine
