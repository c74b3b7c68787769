/*
 * Checks how far apart two names are in single edits, which known names are suggested for a
 * mistyped one, and how a list of suggestions is joined into words for a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NearNames.h"

using namespace Engine;

TEST(NearNames, DistanceCountsEditsIgnoringLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"Button", "Button", 0}, {"Buton", "Button", 1}, {"button", "BUTTON", 0},  {"Txet", "Text", 2},
      {"", "View", 4},         {"Check", "", 5},       {"kitten", "sitting", 3},
  };
  // A swap of two neighbouring letters costs two edits, so Txet is 2 from Text. Against an empty
  // name the distance is the other name's length, 4 for View.
  for (const auto& c : cases) {
    EXPECT_EQ(NearNames::Distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(NearNames::Distance(c.b, c.a), c.distance) << "symmetric: " << c.a << " / " << c.b;
  }
}

// Closest first, at most the limit, and nothing for a name
// that is near no candidate or too long to be a slip.
TEST(NearNames, OfGivesTheClosestFewAndNothingForFarOrLongNames) {
  std::vector<std::string> known = {"Text",       "Toggle", "Button", "ScrollList",
                                    "ScrollRect", "View",   "Image",  "RawImage"};
  EXPECT_EQ(NearNames::Of("Buton", known), std::vector<std::string>{"Button"});
  // Ignoring case, ScrolList is one edit from ScrollList and three from ScrollRect, so both are
  // near enough and distance sets their order.
  EXPECT_EQ(NearNames::Of("ScrolList", known), (std::vector<std::string>{"ScrollList", "ScrollRect"}));
  EXPECT_EQ(NearNames::Of("ScrolList", known, 1), std::vector<std::string>{"ScrollList"});
  EXPECT_EQ(NearNames::Of("scrollrect", known), (std::vector<std::string>{"ScrollRect", "ScrollList"}));
  EXPECT_TRUE(NearNames::Of("Animator", known).empty());
  EXPECT_TRUE(NearNames::Of("", known).empty());
  EXPECT_TRUE(NearNames::Of(std::string(200, 'x') + "Button", known).empty());
  EXPECT_EQ(NearNames::Listed({"A", "B", "C"}), "'A', 'B' or 'C'");
  EXPECT_EQ(NearNames::Listed({"A"}), "'A'");
}
