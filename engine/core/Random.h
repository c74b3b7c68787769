#pragma once

#include <cstdint>

namespace Engine {

// The engine's one shared random generator. Seeded from the device at first use; a fixed seed
// makes every later draw repeat (tests, replays).
class Random {
 public:
  static void InitState(uint32_t seed);
  // An integer from min up to but not including maxExclusive; min when the range is empty.
  static int32_t Range(int32_t min, int32_t maxExclusive);
};

}  // namespace Engine
