#include <gtest/gtest.h>

#include "engine/core/ResetRegistry.h"

namespace {
// Class-wide state goes back to its first-use value after every test.
class ResetAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { Engine::ResetRegistry::ResetAll(); }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
