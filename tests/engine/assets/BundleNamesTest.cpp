/*
 * Checks a list of names that is kept as one joined text with end positions and searched by whole
 * name. NamesOf builds that form from ordinary strings, and the tests look names up in a short
 * list with near misses, in empty lists and in a long one.
 */
#include "engine/assets/BundleNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Joins the names without separators and records where each one ends: "app/ui" and "app" become
// "app/uiapp" with ends 6 and 9. A name starts where the one before it ends, so the order of the
// ends must match the text.
BundleNames NamesOf(const std::vector<std::string>& names) {
  std::string text;
  std::vector<uint32_t> ends;
  for (const auto& name : names) {
    text += name;
    ends.push_back(static_cast<uint32_t>(text.size()));
  }
  return BundleNames(std::move(text), std::move(ends));
}

TEST(BundleNames, FindsTheFirstPositionOfANameAndNothingElse) {
  BundleNames names = NamesOf({"app/ui", "app", "app/ui/icons", "publics", "app", "App/UI"});
  struct Case {
    std::string name;
    // The expected index, or npos. "app/" and "app/u" are beginnings of stored names and must not
    // match.
    uint32_t position;
  } cases[] = {
      {"app/ui", 0},
      {"app", 1},  // repeated at 4: the first is found
      {"app/ui/icons", 2},
      {"publics", 3},
      {"App/UI", 5},  // case matters
      {"APP", BundleNames::npos},
      {"app/", BundleNames::npos},
      {"app/u", BundleNames::npos},
      {"", BundleNames::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names.Find(c.name), c.position);
    EXPECT_EQ(names.Contains(c.name), c.position != BundleNames::npos);
  }
  EXPECT_EQ(names.size(), 6u);
  // The repeat stays reachable by index even though Find answers 1.
  EXPECT_EQ(names[4], "app");
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"app/ui", "app", "app/ui/icons", "publics", "app", "App/UI"}));
}

TEST(BundleNames, AnEmptyListFindsNothing) {
  // Covers both ways to be empty: default construction and construction from empty parts.
  for (const BundleNames& names : {BundleNames(), NamesOf({})}) {
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(names.Find("app"), BundleNames::npos);
    EXPECT_EQ(names.Find(""), BundleNames::npos);
    EXPECT_TRUE(names.ToVector().empty());
  }
}

TEST(BundleNames, EveryNameOfALongListIsFoundWhereItStands) {
  // Enough names that probes collide and wrap around the end of the table.
  std::vector<std::string> list;
  for (int i = 0; i < 5000; ++i) list.push_back("app/group" + std::to_string(i % 50) + "/bundle" + std::to_string(i));
  BundleNames names = NamesOf(list);
  for (uint32_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(names[i], list[i]);
    ASSERT_EQ(names.Find(list[i]), i) << list[i];
    // An absent name that shares its whole beginning with a stored one: the search has to end
    // without a match.
    ASSERT_FALSE(names.Contains(list[i] + "/x")) << list[i];
  }
}

}  // namespace
