#include "engine/core/Random.h"

#include <random>

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  static bool registered = ResetRegistry::Add("Random", [] { generator.seed(std::random_device{}()); });
  (void)registered;
  return generator;
}
}  // namespace

void Random::InitState(uint32_t seed) { Generator().seed(seed); }

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  // The distribution takes an inclusive upper end; 64 bits keep min..max-1 free of overflow.
  std::uniform_int_distribution<int64_t> draw(min, static_cast<int64_t>(maxExclusive) - 1);
  return static_cast<int32_t>(draw(Generator()));
}

}  // namespace Engine
