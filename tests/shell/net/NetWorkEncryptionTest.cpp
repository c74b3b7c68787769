#include <gtest/gtest.h>

#include <set>

#include "engine/core/Error.h"
#include "shell/net/NetWorkEncryption.h"

using Vestan::NetWorkEncryption;

namespace {

std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<nothing>";
}

// Row r holds r*100+1, r*100+2, ..., r*100+10 (and row 2 keeps 1..10 for easy sums).
NetWorkEncryption::KeyTable Table() {
  NetWorkEncryption::KeyTable table(9);
  for (int r = 0; r < 9; ++r) {
    for (int i = 1; i <= 10; ++i) table[r].push_back(r == 2 ? i : r * 100 + i);
  }
  return table;
}

// Makes every draw give this row and counts the draws.
struct FixedRow {
  explicit FixedRow(int row) {
    NetWorkEncryption::SetRangeDraw([this, row](int32_t min, int32_t max) {
      ++draws;
      lastMin = min;
      lastMax = max;
      return row;
    });
  }
  int draws = 0;
  int32_t lastMin = -1, lastMax = -1;
};

}  // namespace

TEST(NetWorkEncryption, SubtractsTheRowFromAsciiUnits) {
  NetWorkEncryption scrambler;
  scrambler.keys = Table();
  FixedRow row(2);
  struct Case {
    std::string input, output;
  } cases[] = {
      // 'a' - 1, 'b' - 2, 'c' - 3
      {"abc", "2```"},
      // Twelve units use key positions 0..9, then 0 and 1 again: 65 - 1, 65 - 2, ..., 65 - 10, 65 - 1, 65 - 2.
      {"AAAAAAAAAAAA", "2@?>=<;:987@?"},
      // Units of 128 and above pass unchanged and use no key: 'a' - 1, U+4E2D, 'b' - 2.
      {"a\xe4\xb8\xad"
       "b",
       "2`\xe4\xb8\xad`"},
      {"\xc3\xa9\xe4\xb8\xad", "2\xc3\xa9\xe4\xb8\xad"},
      // A character outside the basic plane is two units of 0xD800 and above: unchanged.
      {"\xf0\x9f\x98\x80", "2\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(scrambler.GetBytes(c.input)), c.output) << c.input;
  EXPECT_EQ(row.lastMin, 0);
  EXPECT_EQ(row.lastMax, 9);  // nine rows: the draw is over [0, 9)
}

TEST(NetWorkEncryption, DifferencesWrapAroundSixteenBits) {
  NetWorkEncryption scrambler;
  scrambler.keys = Table();
  auto& r = (*scrambler.keys)[5];
  r[0] = 1000;         // 'a' (97) - 1000 = -903 -> 0xFC79 -> EF B1 B9
  r[1] = -5;           // 'b' + 5 = 'g'
  r[2] = 97 - 0xD83D;  // 'a' -> 0xD83D, then
  r[3] = 98 - 0xDE00;  // 'b' -> 0xDE00: the two form a pair, U+1F600
  r[4] = 97 - 0xD800;  // 'a' -> 0xD800, unpaired: encoded as U+FFFD
  r[5] = 97 + 65536;   // 'b' - 65633 wraps to 1 (and leaves the surrogate before it unpaired)
  // 'c' - 507 = -408 wraps to 0xFE68 -> EF B9 A8
  FixedRow row(5);
  EXPECT_EQ(Text(scrambler.GetBytes("abababc")), "5\xef\xb1\xb9g\xf0\x9f\x98\x80\xef\xbf\xbd\x01\xef\xb9\xa8");
}

TEST(NetWorkEncryption, NothingWithoutTableOrInputAndNoDrawSpent) {
  FixedRow row(0);
  NetWorkEncryption scrambler;
  EXPECT_EQ(scrambler.GetBytes("abc"), std::nullopt);
  scrambler.keys = Table();
  EXPECT_EQ(scrambler.GetBytes(""), std::nullopt);
  EXPECT_EQ(scrambler.GetBytes(std::nullopt), std::nullopt);
  EXPECT_EQ(row.draws, 0);
  auto bytes = scrambler.GetBytes("x");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 2u);
  EXPECT_EQ(row.draws, 1);
}

TEST(NetWorkEncryption, OnlyTheFirstTenKeysOfARowCount) {
  NetWorkEncryption scrambler;
  scrambler.keys = Table();
  for (auto& r : *scrambler.keys) r.push_back(50);  // an eleventh key, never used
  FixedRow row(2);
  EXPECT_EQ(Text(scrambler.GetBytes("kkkkkkkkkkk")), "2jihgfedcbaj");
}

TEST(NetWorkEncryption, TooSmallTablesAreClearErrors) {
  NetWorkEncryption scrambler;
  scrambler.keys = Table();
  scrambler.keys->pop_back();
  EXPECT_THROW(scrambler.GetBytes("abc"), Engine::Error);
  scrambler.keys = Table();
  (*scrambler.keys)[8].resize(9);
  try {
    scrambler.GetBytes("abc");
    ADD_FAILURE() << "no error";
  } catch (const Engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("row 8"), std::string::npos) << e.what();
  }
}

TEST(NetWorkEncryption, LeadingDigitCoversRowsZeroToEightOnly) {
  NetWorkEncryption scrambler;
  scrambler.keys = Table();
  std::set<char> digits;
  for (int i = 0; i < 2000; ++i) digits.insert(static_cast<char>((*scrambler.GetBytes("a"))[0]));
  EXPECT_EQ(digits, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}
