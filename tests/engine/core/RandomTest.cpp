/*
 * Checks that the shared random generator repeats its draws for a seed, respects the bounds of
 * Range, and loses its seed when the engine state is reset.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"

namespace {

using Engine::Random;

std::vector<int32_t> Draws(int count) {
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(Random::Range(0, 1000000));
  return out;
}

TEST(RandomTest, ASeedRepeatsItsDraws) {
  Random::InitState(42);
  auto first = Draws(20);
  Random::InitState(42);
  EXPECT_EQ(Draws(20), first);
  Random::InitState(43);
  EXPECT_NE(Draws(20), first);
}

TEST(RandomTest, RangeStaysInsideTheHalfOpenRange) {
  Random::InitState(7);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t r = Random::Range(0, 9);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 9);
    seen.insert(r);
  }
  // With 9 possible values, 2000 draws should meet each one, 0 and 8 included.
  EXPECT_EQ(seen.size(), 9u);
  // An empty or reversed range returns its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  // The width of this range, 4294967295, does not fit in an int32_t.
  int32_t wide = Random::Range(INT32_MIN, INT32_MAX);
  EXPECT_LT(wide, INT32_MAX);
}

TEST(RandomTest, ResetDropsASeed) {
  Random::InitState(42);
  auto seeded = Draws(20);
  Random::InitState(42);
  Engine::ResetRegistry::ResetAll();
  EXPECT_NE(Draws(20), seeded);
}

}  // namespace
