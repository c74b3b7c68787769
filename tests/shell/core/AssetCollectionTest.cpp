#include "shell/core/AssetCollection.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/TextAsset.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/utils/HashUtil.h"
#include "shell/utils/JsonUtil.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using Engine::LogLevel;
using Vestan::Core::AssetCollection;
using Vestan::Core::DescriptionFileError;

class AssetCollectionTest : public Testing::StoreTest {
 protected:
  // Failures come back as marker strings instead of assertions, so a mismatch shows whether the
  // bundle or the asset was missing. The text is copied out before Unload(true), so the result
  // does not rely on the asset outliving its bundle.
  std::string TextFrom(const AssetCollection& collection, const std::string& key, const std::string& asset) {
    auto bundle = collection.Load(key);
    if (!bundle) return "<no bundle>";
    auto text = bundle->LoadAsset<Engine::TextAsset>(asset);
    std::string result = text ? text->text() : "<no asset>";
    bundle->Unload(true);
    return result;
  }
};

TEST_F(AssetCollectionTest, LaterPacksTakeOverTheKeysTheyList) {
  auto first = WritePack("first.pack", {TextBundle("app/a", {{"a.txt", "a from first"}}),
                                        TextBundle("app/b", {{"b.txt", "b from first"}})});
  auto second = WritePack("second.pack", {TextBundle("app/b", {{"b.txt", "b from second"}}),
                                          TextBundle("app/c", {{"c.txt", "c from second"}})});
  AssetCollection collection;
  int calls = 0;
  collection.Startup({first, second}, [&] { ++calls; });

  // The callback reports the whole list once, not each pack: two packs still give one call.
  EXPECT_EQ(calls, 1);
  // Four entries are listed, but app/b appears in both packs, so three distinct keys remain.
  EXPECT_EQ(collection.Count(), 3);
  EXPECT_EQ(TextFrom(collection, "app/a", "a.txt"), "a from first");
  EXPECT_EQ(TextFrom(collection, "app/b", "b.txt"), "b from second");
  EXPECT_EQ(TextFrom(collection, "app/c", "c.txt"), "c from second");
  ASSERT_EQ(collection.files.size(), 2u);
  // Priority is the pack's position in the list, counted from 0. The higher one wins a shared key,
  // which is why app/b is served from the second pack.
  EXPECT_EQ(collection.files.at(first)->priority, 0);
  EXPECT_EQ(collection.files.at(second)->priority, 1);
  EXPECT_EQ(collection.describes.at("app/b")->filename, second);
  EXPECT_EQ(log_->Count(LogLevel::Error), 0u) << log_->All();
}

TEST_F(AssetCollectionTest, TheLaterOfTwoEntriesWithOneKeyIsUsed) {
  auto pack =
      WritePack("twice.pack", {TextBundle("app/one", {{"x.txt", "one"}}), TextBundle("app/two", {{"x.txt", "two"}})});
  auto one = TextBundle("app/one", {{"x.txt", "one"}});
  // Both entries carry the key "app/x"; the second points at the second bundle.
  WriteDescription(pack, R"({"items":[{"key":"app/x","off":0,"len":1},{"key":"app/x","off":)" +
                             std::to_string(one.bytes.size()) + R"(,"len":1}]})");
  AssetCollection collection;
  collection.Startup({pack});
  EXPECT_EQ(collection.Count(), 1);
  EXPECT_EQ(TextFrom(collection, "app/x", "x.txt"), "two");
}

TEST_F(AssetCollectionTest, KeysMatchExactly) {
  auto pack = WritePack("exact.pack", {TextBundle("app/configs", {{"a.txt", "a"}})});
  AssetCollection collection;
  collection.Startup({pack});
  // Three near misses: other letter case, a trailing slash and a bare parent path. None is
  // normalised to the listed key, and the exact key still loads afterwards.
  EXPECT_FALSE(collection.Load("App/configs"));
  EXPECT_FALSE(collection.Load("app/configs/"));
  EXPECT_FALSE(collection.Load("app"));
  EXPECT_EQ(TextFrom(collection, "app/configs", "a.txt"), "a");
}

TEST_F(AssetCollectionTest, OffsetsCountFromTheEndOfThePrefix) {
  for (size_t keyLength : {1u, 16u, 255u}) {
    SCOPED_TRACE(keyLength);
    auto pack =
        WritePack("key" + std::to_string(keyLength) + ".pack",
                  {TextBundle("app/first", {{"f.txt", "f"}}), TextBundle("app/second", {{"s.txt", "s"}})}, keyLength);
    AssetCollection collection;
    collection.Startup({pack});
    ASSERT_EQ(collection.files.at(pack)->key.size(), keyLength);
    auto first = collection.Load("app/first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FileOffset(), keyLength);
    EXPECT_EQ(first->FilePath(), pack);
    first->Unload(true);
    EXPECT_EQ(TextFrom(collection, "app/second", "s.txt"), "s");
  }
}

TEST_F(AssetCollectionTest, AnEmptyListServesNothingAndStillSucceeds) {
  AssetCollection collection;
  bool called = false;
  // The callback must run even with nothing to do, or a caller that continues from it would never
  // get further.
  collection.Startup({}, [&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_EQ(collection.Count(), 0);
}

TEST_F(AssetCollectionTest, AMissingDescriptionFileIsLoggedAndSkipped) {
  auto first = WritePack("first.pack", {TextBundle("app/a", {{"a.txt", "a"}})});
  std::string missing = data() + "/missing.pack";
  auto third = WritePack("third.pack", {TextBundle("app/c", {{"c.txt", "c"}})});
  AssetCollection collection;
  int calls = 0;
  collection.Startup({first, missing, third}, [&] { ++calls; });

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(collection.Count(), 2);
  EXPECT_FALSE(collection.files.contains(missing));
  EXPECT_EQ(log_->Count(LogLevel::Error), 1u) << log_->All();
  EXPECT_TRUE(
      log_->Contains(LogLevel::Error, missing + " -> cannot read " + missing + ".des: No such file or directory"))
      << log_->All();
  EXPECT_EQ(TextFrom(collection, "app/c", "c.txt"), "c");
}

TEST_F(AssetCollectionTest, ADescriptionFileThatIsAFolderIsLoggedAndSkipped) {
  std::string pack = data() + "/folder.pack";
  std::filesystem::create_directories(pack + ".des");
  AssetCollection collection;
  collection.Startup({pack});
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, pack + " -> cannot read " + pack + ".des: Is a directory"))
      << log_->All();
}

TEST_F(AssetCollectionTest, TextThatIsNotAnObjectServesNothingSilently) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no text", ""},
      {"blanks", "  \n\t"},
      {"leading blank", R"( {"items":[{"key":"app/a","off":0,"len":1}]})"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       R"({"items":[{"key":"app/a","off":0,"len":1}]})"},
      {"array", R"([{"key":"app/a","off":0,"len":1}])"},
      {"string", R"("items")"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::string pack = data() + "/odd.pack";
    WriteDescription(pack, text);
    AssetCollection collection;
    bool called = false;
    collection.Startup({pack}, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(collection.Count(), 0);
    ASSERT_TRUE(collection.files.contains(pack));
    EXPECT_EQ(collection.files.at(pack)->key.size(), 16u);
  }
  EXPECT_TRUE(log_->entries.empty()) << log_->All();
}

TEST_F(AssetCollectionTest, TextTheHookCannotParseIsLoggedAndTheStartupGoesOn) {
  // These texts begin with a brace and so reach the parser. 2147483648 is one more than the
  // largest 32-bit signed value, and 1.5 must be refused rather than cut to 1.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"broken JSON", R"({"items":[{"key":"app/a",)"},
      {"items not an array", R"({"items":{"key":"app/a"}})"},
      {"key not a string", R"({"items":[{"key":7,"off":0,"len":1}]})"},
      {"offset not a number", R"({"items":[{"key":"app/a","off":"0","len":1}]})"},
      {"offset beyond 32 bits", R"({"items":[{"key":"app/a","off":2147483648,"len":1}]})"},
      {"offset with a fraction", R"({"items":[{"key":"app/a","off":1.5,"len":1}]})"},
  };
  auto good = WritePack("good.pack", {TextBundle("app/good", {{"g.txt", "g"}})});
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // The log is kept across passes, and each case expects exactly one error of its own.
    log_->entries.clear();
    std::string pack = data() + "/bad.pack";
    WriteDescription(pack, text);
    AssetCollection collection;
    bool called = false;
    // The bad pack comes first, so finding app/good proves that Startup went on after the error.
    collection.Startup({pack, good}, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_TRUE(collection.describes.contains("app/good"));
    EXPECT_EQ(log_->Count(LogLevel::Error), 1u) << log_->All();
    EXPECT_TRUE(log_->Contains(LogLevel::Error, pack + " -> AssetDescribeList: ")) << log_->All();
  }
}

TEST_F(AssetCollectionTest, WithoutAJsonHookEveryPackIsLoggedAndServesNothing) {
  // Parse is a static hook, so clearing it affects every AssetCollection in the process, not just
  // the one below.
  Vestan::Utils::JsonUtil::Parse = nullptr;
  auto pack = WritePack("plain.pack", {TextBundle("app/a", {{"a.txt", "a"}})});
  AssetCollection collection;
  bool called = false;
  collection.Startup({pack}, [&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, pack + " -> JsonUtil.Parse is not installed")) << log_->All();
}

TEST_F(AssetCollectionTest, UnknownMembersAndAMissingListAreAccepted) {
  auto pack = WritePack("extra.pack", {TextBundle("app/a", {{"a.txt", "a"}})});
  auto bundle = TextBundle("app/a", {{"a.txt", "a"}});
  // "Key" differs from "key" only in letter case. If names were matched loosely it would rename
  // the entry to "other", and the lookup of app/a below would fail.
  WriteDescription(pack, R"({"version":3,"items":[{"key":"app/a","off":0,"len":)" +
                             std::to_string(bundle.bytes.size()) + R"(,"sha":"x","Key":"other"}]})");
  std::string empty = data() + "/empty-list.pack";
  // An object without an "items" member counts as an empty list, not as an error.
  WriteDescription(empty, R"({"packs":[]})");
  AssetCollection collection;
  collection.Startup({pack, empty});
  EXPECT_EQ(collection.Count(), 1);
  EXPECT_EQ(collection.files.at(pack)->items.at("app/a").len, static_cast<int32_t>(bundle.bytes.size()));
  EXPECT_TRUE(collection.files.at(empty)->items.empty());
  EXPECT_TRUE(log_->entries.empty()) << log_->All();
}

TEST_F(AssetCollectionTest, BrokenDescriptionFilesEndTheStartupWithAnErrorNamingTheFile) {
  auto good = WritePack("good.pack", {TextBundle("app/good", {{"g.txt", "g"}})});
  std::string pack = data() + "/broken.pack";
  // The lengths are given explicitly because the last case begins with a zero byte, which would
  // otherwise end the string at once. In the second case the first byte, 0x10, announces a 16-byte
  // key but just two bytes follow.
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"empty file", "", "is empty"},
      {"shorter than its key", std::string("\x10\x01\x02", 3), "truncated"},
      {"key length 0 with text", std::string("\x00{\"items\":[]}", 13), "key of length 0"},
  };
  for (const auto& [name, bytes, reason] : cases) {
    SCOPED_TRACE(name);
    WriteRaw(pack + ".des", bytes);
    AssetCollection collection;
    bool called = false;
    try {
      // A good pack ahead of the broken one does not soften the result: the exception leaves
      // Startup and the callback stays uncalled.
      collection.Startup({good, pack}, [&] { called = true; });
      ADD_FAILURE() << "no error";
    } catch (const DescriptionFileError& e) {
      EXPECT_NE(std::string(e.what()).find(pack + ".des"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(called);
  }
  // Here the encoding and the JSON are both sound, but an entry has no key, either left out or
  // null. That throws, whereas a key of the wrong type is logged and skipped.
  for (const char* text : {R"({"items":[{"key":"app/a","off":0,"len":1},{"off":5,"len":1}]})",
                           R"({"items":[{"key":null,"off":0,"len":1}]})"}) {
    SCOPED_TRACE(text);
    WriteDescription(pack, text);
    AssetCollection collection;
    bool called = false;
    try {
      collection.Startup({good, pack}, [&] { called = true; });
      ADD_FAILURE() << "no error";
    } catch (const DescriptionFileError& e) {
      EXPECT_NE(std::string(e.what()).find(pack + ".des"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("has no key"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(called);
  }
}

TEST_F(AssetCollectionTest, ABundleTheEngineCannotOpenGivesNoneAndLeavesTheIndex) {
  auto pack = WritePack("garbage.pack", {{"app/garbage", std::string(64, 'g')}});
  std::string negative = data() + "/negative.pack";
  WriteRaw(negative, std::string(32, '\0'));
  WriteDescription(negative, R"({"items":[{"key":"app/negative","off":-17,"len":8}]})");
  AssetCollection collection;
  collection.Startup({pack, negative});
  ASSERT_EQ(collection.Count(), 2);

  EXPECT_FALSE(collection.Load("app/garbage"));
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "Cannot open asset bundle " + pack)) << log_->All();
  EXPECT_FALSE(collection.Load("app/negative"));
  EXPECT_TRUE(
      log_->Contains(LogLevel::Error, negative + " -> bundle app/negative has the offset -17, outside the pack"))
      << log_->All();
  EXPECT_EQ(collection.Count(), 2);
  EXPECT_TRUE(collection.describes.contains("app/garbage"));
}

// A bundle whose description entry carries its digest is checked, whole, on its first open: a
// flipped payload byte fails the open with an error and reports the pack; its neighbour opens. An
// entry without a digest (a pack written before digests) opens unchecked, as it always did.
TEST_F(AssetCollectionTest, ABundleThatDoesNotMatchItsDigestDoesNotOpenAndReportsItsPack) {
  auto a = TextBundle("app/a", {{"a.txt", "alpha"}});
  auto b = TextBundle("app/b", {{"b.txt", "beta"}});
  auto entries = [&](bool digests, const std::string& pack) {
    auto digest = [&](size_t off, size_t len) {
      return digests ? R"(,"sha256":")" + Vestan::Utils::HashUtil::SHA256HashOfRange(pack, 16 + off, len) + "\"" : "";
    };
    return R"({"items":[{"key":"app/a","off":0,"len":)" + std::to_string(a.bytes.size()) + digest(0, a.bytes.size()) +
           R"(},{"key":"app/b","off":)" + std::to_string(a.bytes.size()) + R"(,"len":)" +
           std::to_string(b.bytes.size()) + digest(a.bytes.size(), b.bytes.size()) + "}]}";
  };
  auto checked = WritePack("checked.pack", {a, b});
  auto unchecked = WritePack("unchecked.pack", {TextBundle("app/old", {{"b.txt", "beta"}})});
  WriteDescription(checked, entries(true, checked));
  for (const auto& pack : {checked, unchecked}) {
    // The last byte of the last bundle: the end of the text "beta".
    std::fstream file(pack, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-1, std::ios::end);
    file.put('A');
  }

  AssetCollection collection;
  std::vector<std::string> damaged;
  collection.onDamaged = [&](const std::string& pack) { damaged.push_back(pack); };
  collection.Startup({checked, unchecked});
  EXPECT_EQ(TextFrom(collection, "app/a", "a.txt"), "alpha");
  EXPECT_EQ(TextFrom(collection, "app/b", "b.txt"), "<no bundle>");
  EXPECT_TRUE(log_->Contains(LogLevel::Error, checked + " -> bundle app/b is damaged: its bytes have the sha256 "))
      << log_->All();
  EXPECT_EQ(damaged, std::vector<std::string>{checked});
  EXPECT_EQ(TextFrom(collection, "app/old", "b.txt"), "betA");
  EXPECT_EQ(damaged.size(), 1u);
}

}  // namespace
