#include "tools/pack/PackLayout.h"

#include <gtest/gtest.h>

#include "tools/pack/PackError.h"

using Vestan::Pack::PackError;
using Vestan::Pack::PackLayout;

namespace {

constexpr uint64_t kLimit = 2147483647;  // 2^31 - 1

TEST(PackLayout, LaysBundlesBackToBackBehindThePrefix) {
  auto slots = PackLayout::Lay("base.pack", 16, {{"Android", 100}, {"app/a", 30}, {"app/b", 0}, {"app/c", 7}});
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].off, 0);
  EXPECT_EQ(slots[1].off, 100);
  EXPECT_EQ(slots[2].off, 130);
  EXPECT_EQ(slots[3].off, 130);
  EXPECT_EQ(slots[3].length, 7u);
  EXPECT_EQ(PackLayout::PackSize(16, slots), 16u + 137u);
}

// Sizes alone decide, so the limit is tested without writing gigabytes.
TEST(PackLayout, EveryBundleMustBeginWithinTheFirst2To31Minus1Bytes) {
  struct Case {
    const char* name;
    size_t prefix;
    std::vector<std::pair<std::string, uint64_t>> bundles;
    const char* error;  // none: lays out
  };
  const std::vector<Case> cases = {
      {"last bundle begins exactly at the limit", 16, {{"a", kLimit - 16}, {"b", 10}}, nullptr},
      {"last bundle begins one byte past it",
       16,
       {{"a", kLimit - 15}, {"b", 10}},
       "bundle \"b\" would begin at byte 2147483648, past the limit of 2147483647"},
      {"a long prefix counts too", 255, {{"a", kLimit - 254}, {"b", 1}}, "would begin at byte 2147483648"},
      {"a bundle longer than an entry can record", 16, {{"a", kLimit + 1}}, "is 2147483648 bytes long"},
      {"a bundle that ends past the limit is fine", 16, {{"a", 10}, {"b", kLimit - 100}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.error) {
      auto slots = PackLayout::Lay("big.pack", c.prefix, c.bundles);
      EXPECT_LE(c.prefix + static_cast<uint64_t>(slots.back().off), kLimit);
      continue;
    }
    try {
      PackLayout::Lay("big.pack", c.prefix, c.bundles);
      ADD_FAILURE() << "laid out";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find("pack big.pack"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
