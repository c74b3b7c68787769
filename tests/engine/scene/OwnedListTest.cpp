/*
 * Checks that OwnedList, which owns its items and lets them be taken out by reference, reads like
 * a plain vector at each point. One test removes items in several orders and mirrors each removal
 * in a vector of ids. The other mixes adding, inserting and removing. Both keep raw pointers to
 * the items, which stay valid as ownership moves between the list and the caller.
 */
#include "engine/scene/OwnedList.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

using Engine::OwnedList;

namespace {

struct Item {
  explicit Item(int id) : id(id) {}
  int id;
  size_t listSlot_ = 0;
};

// An order must name each id exactly once: a repeated id would make Take return null, and a
// missing one would leave the list non-empty at the end.
struct Case {
  std::string name;
  // The ids to take out, in this order, from a list holding 0..count-1.
  std::vector<int> (*takeOrder)(int count);
};

std::vector<int> Ascending(int count) {
  std::vector<int> ids(static_cast<size_t>(count));
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}
std::vector<int> Descending(int count) {
  auto ids = Ascending(count);
  return {ids.rbegin(), ids.rend()};
}
// Leaves a gap beside each item that remains after the first pass. For 5 items the order is 0, 2,
// 4, 1, 3.
std::vector<int> EveryOtherThenTheRest(int count) {
  std::vector<int> ids;
  for (int i = 0; i < count; i += 2) ids.push_back(i);
  for (int i = 1; i < count; i += 2) ids.push_back(i);
  return ids;
}
// For 5 items the order is 2, 1, 3, 0, 4. With an odd count the upper half is one longer, so each
// side is checked before its id is added.
std::vector<int> MiddleOutwards(int count) {
  std::vector<int> ids;
  for (int low = count / 2 - 1, high = count / 2; low >= 0 || high < count; --low, ++high) {
    if (high < count) ids.push_back(high);
    if (low >= 0) ids.push_back(low);
  }
  return ids;
}
// For 5 items the order is 0, 4, 1, 3, 2. The two ends meet at the middle one, which the inner
// check keeps from being added twice.
std::vector<int> BothEndsInTurn(int count) {
  std::vector<int> ids;
  for (int low = 0, high = count - 1; low <= high; ++low, --high) {
    ids.push_back(low);
    if (high != low) ids.push_back(high);
  }
  return ids;
}
std::vector<int> Shuffled(int count) {
  auto ids = Ascending(count);
  // A fixed seed makes a failing order come back on the next run.
  std::mt19937 random(7);
  std::shuffle(ids.begin(), ids.end(), random);
  return ids;
}

// Reads the list by size, index, IndexOf and iteration, since each of these must skip the holes. A
// failed assert leaves only this function, not the test that called it.
void ExpectSame(const OwnedList<Item>& list, const std::vector<int>& expected, const std::string& when) {
  ASSERT_EQ(list.size(), expected.size()) << when;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(list[i], nullptr) << when << " at " << i;
    ASSERT_EQ(list[i]->id, expected[i]) << when << " at " << i;
    ASSERT_EQ(list.IndexOf(*list[i]), static_cast<int>(i)) << when;
  }
  std::vector<int> iterated;
  for (auto& item : list) iterated.push_back(item->id);
  ASSERT_EQ(iterated, expected) << when;
}

// Whatever the order of removals, and whether the list is read after each or only at the end,
// readers see exactly what a plain vector erased in the same order holds, and every item its index.
TEST(OwnedList, ReadsMatchAnErasedVectorForEveryRemovalOrder) {
  const std::vector<Case> cases = {{"ascending", Ascending},
                                   {"descending", Descending},
                                   {"every other", EveryOtherThenTheRest},
                                   {"middle out", MiddleOutwards},
                                   {"both ends in turn", BothEndsInTurn},
                                   {"shuffled", Shuffled}};
  // An odd count gives the two-sided orders a single item in the middle.
  constexpr int kCount = 97;
  for (const Case& c : cases)
    for (bool readEachTime : {true, false}) {
      std::string when = c.name + (readEachTime ? ", read after each" : ", read at the end");
      OwnedList<Item> list;
      std::vector<Item*> items;
      std::vector<int> expected;
      for (int i = 0; i < kCount; ++i) {
        auto item = std::make_unique<Item>(i);
        // Items are added by rising id, so an id is also the position of its pointer here.
        items.push_back(item.get());
        list.push_back(std::move(item));
        expected.push_back(i);
      }
      for (int id : c.takeOrder(kCount)) {
        auto taken = list.Take(*items[static_cast<size_t>(id)]);
        ASSERT_NE(taken, nullptr) << when;
        ASSERT_EQ(taken->id, id) << when;
        // The item is alive in taken, so it can be asked for again; the list must see that it no
        // longer holds it.
        EXPECT_EQ(list.Take(*taken), nullptr) << when << ": taken twice";
        std::erase(expected, id);
        if (readEachTime) ExpectSame(list, expected, when + " after " + std::to_string(id));
      }
      ExpectSame(list, expected, when);
      EXPECT_TRUE(list.empty()) << when;
    }
}

// Items added and moved between removals keep their place after the holes close.
TEST(OwnedList, AddsAndInsertsAmongHolesKeepTheOrder) {
  OwnedList<Item> list;
  std::vector<Item*> items;
  for (int i = 0; i < 10; ++i) {
    items.push_back(new Item(i));
    list.push_back(std::unique_ptr<Item>(items.back()));
  }
  // Keeps the removed items alive, so that references to them can still be used, as the last check
  // does.
  std::vector<std::unique_ptr<Item>> taken;
  taken.push_back(list.Take(*items[0]));
  taken.push_back(list.Take(*items[4]));
  taken.push_back(list.Take(*items[9]));
  auto eleven = std::make_unique<Item>(11);
  Item& added = *eleven;
  // Added while 0, 4 and 9 are missing, it must still come last, after 8. Taking 2 afterwards
  // opens a hole in front of it.
  list.push_back(std::move(eleven));
  taken.push_back(list.Take(*items[2]));
  ExpectSame(list, {1, 3, 5, 6, 7, 8, 11}, "after adding among holes");
  list.Insert(0, list.Take(added));
  taken.push_back(list.Take(*items[7]));
  ExpectSame(list, {11, 1, 3, 5, 6, 8}, "after moving the added one first");
  auto one = list.Take(*items[1]);
  // The item is taken in a statement of its own, so size() is read after the removal. Five items
  // remain, and inserting at 5 puts it last.
  list.Insert(list.size(), std::move(one));
  ExpectSame(list, {11, 3, 5, 6, 8, 1}, "after moving one last");
  list.pop_back();
  ExpectSame(list, {11, 3, 5, 6, 8}, "after pop_back");
  EXPECT_EQ(list.IndexOf(*items[0]), -1) << "a taken item is no longer found";
}

}  // namespace
