/*
 * Checks a key-value store of strings, ints and floats kept in prefs.json inside the app home.
 * Most tests write through PreferenceStore, imitate a new process by resetting the shared state
 * and setting the same home again, and then read back, so the answers have to come from the file.
 * Others plant a damaged file or block the file's place, and look at the returned value, the log
 * and the files left behind. The last two do without the fixture: one sets no home, the other
 * drives AtomicFile directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/support/TempDir.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {
class PreferenceStoreTest : public testing::Test {
 protected:
  void SetUp() override { Paths::SetHome(home.path()); }

  // What a new process sees: every class-wide value back to its first-use state, same home.
  void Restart() {
    // The reset clears the home path too, so the home has to be set again after it, not before.
    ResetRegistry::ResetAll();
    Paths::SetHome(home.path());
  }

  // Looks at the top level only. A set is used because directory iteration has no fixed order.
  std::set<std::string> HomeEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.path())) names.insert(entry.path().filename().string());
    return names;
  }

  Testing::TempDir home;
};
}  // namespace

TEST_F(PreferenceStoreTest, EntriesSurviveARestart) {
  // Quotes, a newline, a tab and non-ASCII text in one value: a mistake in JSON escaping or in
  // UTF-8 handling would change the string read back.
  const std::string manifest = "{\"version\":\"1.2\",\"list\":[]}\n\t\"quoted\" 网络";
  PreferenceStore::SetString("tavro.install_version", "1.2");
  PreferenceStore::SetString("tavro.local", manifest);
  PreferenceStore::SetString("empty", "");
  PreferenceStore::SetInt("count", -7);
  // 0.1f has no exact decimal short form in binary, and the check below is for equality, so the
  // file has to hold enough digits to give back the same float.
  PreferenceStore::SetFloat("volume", 0.1f);
  PreferenceStore::SetString("gone", "x");
  PreferenceStore::DeleteKey("gone");

  Restart();
  EXPECT_EQ(PreferenceStore::GetString("tavro.install_version"), "1.2");
  EXPECT_EQ(PreferenceStore::GetString("tavro.local"), manifest);
  EXPECT_TRUE(PreferenceStore::HasKey("empty"));
  // The default differs from the stored value, so treating an empty string as a missing key would
  // return "default" and fail.
  EXPECT_EQ(PreferenceStore::GetString("empty", "default"), "");
  EXPECT_EQ(PreferenceStore::GetInt("count"), -7);
  EXPECT_EQ(PreferenceStore::GetFloat("volume"), 0.1f);
  EXPECT_FALSE(PreferenceStore::HasKey("gone"));
  EXPECT_EQ(PreferenceStore::GetString("tavro.remote", "none"), "none");

  PreferenceStore::DeleteAll();
  Restart();
  EXPECT_FALSE(PreferenceStore::HasKey("tavro.local"));
  EXPECT_FALSE(PreferenceStore::HasKey("count"));
}

TEST_F(PreferenceStoreTest, AnEntryOfAnotherTypeReadsAsTheDefault) {
  PreferenceStore::SetString("text", "5");
  PreferenceStore::SetInt("int", 5);
  // A whole number stored as a float: after the restart it must still be told apart from the int
  // 5, so the type has to survive in the file along with the value.
  PreferenceStore::SetFloat("float", 5);
  Restart();
  EXPECT_EQ(PreferenceStore::GetInt("text", -1), -1);
  EXPECT_EQ(PreferenceStore::GetString("int", "d"), "d");
  EXPECT_EQ(PreferenceStore::GetFloat("int", -1), -1);
  EXPECT_EQ(PreferenceStore::GetInt("float", -1), -1);
  EXPECT_EQ(PreferenceStore::GetFloat("float"), 5.0f);

  // Changing only the type of an equal number is a change too.
  PreferenceStore::SetInt("float", 5);
  Restart();
  EXPECT_EQ(PreferenceStore::GetInt("float", -1), 5);
}

TEST_F(PreferenceStoreTest, NumbersOutOfRangeInTheFileReadAsTheDefault) {
  // 4294967296 is 2^32 and would become 0 if cut to 32 bits; 18446744073709551615 is 2^64 - 1 and
  // would become -1. The last is the smallest 32-bit int and still counts as in range. The file is
  // written after SetUp set the home, so this also needs the store to load no earlier than its
  // first use.
  home.Write("prefs.json", R"({"big": 4294967296, "huge": 18446744073709551615, "low": -2147483648})");
  EXPECT_EQ(PreferenceStore::GetInt("big", 1), 1);
  EXPECT_EQ(PreferenceStore::GetInt("huge", 1), 1);
  EXPECT_EQ(PreferenceStore::GetInt("low", 1), -2147483648);
}

TEST_F(PreferenceStoreTest, TheFileLivesInTheHomeOutsideTheDataFolder) {
  PreferenceStore::SetString("k", "v");
  EXPECT_EQ(PreferenceStore::FilePath(), home.path() / "prefs.json");
  // The start-up flow empties the data folder's top level; the preferences must not go with it.
  for (const auto& entry : fs::directory_iterator(Paths::dataFolder())) fs::remove(entry.path());
  Restart();
  EXPECT_EQ(PreferenceStore::GetString("k"), "v");
}

TEST_F(PreferenceStoreTest, WritesLeaveNoTemporaryFiles) {
  // Each set writes the file without a call to Save, so this makes twenty writes. One leftover
  // temporary file would add a name to the set below.
  for (int i = 0; i < 20; ++i) PreferenceStore::SetInt("k" + std::to_string(i), i);
  EXPECT_EQ(HomeEntries(), (std::set<std::string>{"data", "prefs.json"}));
}

TEST_F(PreferenceStoreTest, AFailedWriteIsReportedKeptAndRetried) {
  // A folder in the file's place makes the rename fail after the temporary file was written.
  fs::create_directories(home.path() / "prefs.json" / "blocker");
  ScopedLogCapture log;
  // A failed write does not throw from the setter: it is logged with the path, and the value stays
  // readable in memory.
  PreferenceStore::SetString("a", "1");
  EXPECT_TRUE(log->Contains(LogLevel::Error, (home.path() / "prefs.json").string())) << log->All();
  // Nothing was set since the failure, so false here shows that the change still counts as unsaved
  // and that Save tried again.
  EXPECT_FALSE(PreferenceStore::Save());
  EXPECT_EQ(PreferenceStore::GetString("a"), "1");
  EXPECT_EQ(HomeEntries(), (std::set<std::string>{"data", "prefs.json"}));

  // With the folder gone, the same pending entry reaches the file with no new set; the restart
  // then proves it is on disk.
  fs::remove_all(home.path() / "prefs.json");
  EXPECT_TRUE(PreferenceStore::Save());
  Restart();
  EXPECT_EQ(PreferenceStore::GetString("a"), "1");
}

TEST_F(PreferenceStoreTest, AnUnreadableFileIsKeptAsBadAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", R"({"tavro.local": "abc)"},
      {"not json", "hello"},
      {"empty", ""},
      {"not an object", R"(["tavro.local"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the store loaded in the previous round, so the bytes written below are read afresh.
    // The old .bad copy goes too, or it could pass for this round's.
    Restart();
    fs::remove(home.path() / "prefs.json.bad");
    home.Write("prefs.json", c.bytes);
    ScopedLogCapture log;
    // This first access loads the file, which causes the warning and the .bad copy. The truncated
    // case does contain this key, so the answer also shows that no entries are rescued from a
    // broken file.
    EXPECT_FALSE(PreferenceStore::HasKey("tavro.local"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, (home.path() / "prefs.json").string())) << log->All();
    EXPECT_EQ(home.Read("prefs.json.bad"), c.bytes);
    EXPECT_EQ(home.Read("prefs.json"), c.bytes);  // untouched until the next change

    PreferenceStore::SetString("tavro.install_version", "2");
    Restart();
    EXPECT_EQ(PreferenceStore::GetString("tavro.install_version"), "2");
    EXPECT_EQ(home.Read("prefs.json.bad"), c.bytes);
  }
}

TEST_F(PreferenceStoreTest, BadTextIsRefusedWithoutTouchingTheStore) {
  PreferenceStore::SetString("k", "kept");
  // The byte 0xff never occurs in UTF-8. The next line uses 0xc3, a lead byte with nothing after
  // it, as the key, so keys are checked like values. Infinity is refused as well, since JSON has
  // no number for it. All three must throw before the entry "k" is changed.
  EXPECT_THROW(PreferenceStore::SetString("k", "\xff\xfe"), Error);
  EXPECT_THROW(PreferenceStore::SetString("\xc3", "v"), Error);
  EXPECT_THROW(PreferenceStore::SetFloat("k", std::numeric_limits<float>::infinity()), Error);
  Restart();
  EXPECT_EQ(PreferenceStore::GetString("k"), "kept");
}

TEST_F(PreferenceStoreTest, EachHomeHasItsOwnEntries) {
  Testing::TempDir other;
  PreferenceStore::SetString("k", "first");
  Paths::SetHome(other.path());
  // The home changes without a reset here, so the store itself has to notice and switch to the
  // other file.
  EXPECT_FALSE(PreferenceStore::HasKey("k"));
  PreferenceStore::SetString("k", "second");
  Paths::SetHome(home.path());
  EXPECT_EQ(PreferenceStore::GetString("k"), "first");
}

TEST(PreferenceStoreWithoutHome, KeepsEntriesForTheRunAndSaysSo) {
  ScopedLogCapture log;
  PreferenceStore::SetString("k", "v");
  EXPECT_EQ(PreferenceStore::GetString("k"), "v");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "no app home")) << log->All();
  // Without a home there is no file to write, so Save reports false although the entry can be
  // read.
  EXPECT_FALSE(PreferenceStore::Save());
  EXPECT_TRUE(PreferenceStore::FilePath().empty());
}

TEST(AtomicFile, ReplacesTheWholeFileAndCleansUpOnFailure) {
  Testing::TempDir dir;
  AtomicFile::Write(dir / "f.txt", "a long first version");
  // Shorter than the first text on purpose: overwriting in place without truncating would leave
  // "shortg first version".
  AtomicFile::Write(dir / "f.txt", "short");
  EXPECT_EQ(dir.Read("f.txt"), "short");

  auto missing = dir / "no-such-folder" / "f.txt";
  try {
    AtomicFile::Write(missing, "x");
    FAIL() << "no error";
  } catch (const IOError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  // Only f.txt may be left. A stray temporary file would raise the count, and so would creating
  // the missing folder.
  EXPECT_EQ(files, 1);
}
