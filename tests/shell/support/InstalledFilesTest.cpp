#include "shell/support/InstalledFiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "shell/utils/HashUtil.h"
#include "tests/support/TempDir.h"

namespace {

using Vestan::Support::InstalledFiles;
using State = InstalledFiles::State;

class InstalledFilesTest : public testing::Test {
 protected:
  void SetUp() override { Engine::Paths::SetHome(home_.path()); }
  void TearDown() override {
    Engine::PreferenceStore::DeleteAll();
    Engine::Paths::SetHome({});
  }

  // Records the file as verified against `sha256` at its present stamp, `settledBy` nanoseconds
  // after it last changed (as a start long after the download would have).
  void Record(const std::string& name, const std::string& sha256, int64_t settledBy) {
    auto stamp = *InstalledFiles::StampOf((data_ / name).string());
    nlohmann::json files = nlohmann::json::object();
    files[name] = {{"sha256", sha256},
                   {"size", stamp.size},
                   {"device", stamp.device},
                   {"inode", stamp.inode},
                   {"modified", stamp.modified},
                   {"changed", stamp.changed},
                   {"verifiedAt", stamp.changed + settledBy}};
    Engine::PreferenceStore::SetString(InstalledFiles::kPreferenceKey, files.dump());
  }

  Testing::TempDir home_;
  Testing::TempDir data_;
};

// What a check finds, and whether it had to read the file: a settled record is believed without
// reading (a file whose bytes went wrong behind an unchanged stamp still reads as intact: the
// bundle checks catch that), a record of a file that changed just before it was verified is not.
TEST_F(InstalledFilesTest, ChecksReadAFileOnlyWhenItsRecordNoLongerVouchesForIt) {
  const std::string good = "the pack's bytes", bad = "the pack's bytEs";
  const std::string goodSha = Vestan::Utils::HashUtil::SHA256HashOfFile(data_.Write("probe", good));
  const std::string otherSha(64, 'a');
  constexpr int64_t kSettled = InstalledFiles::kRacyNanoseconds + 1, kRacy = 0;
  struct Case {
    const char* name;
    std::string bytes;        // the file's bytes; none: no file
    std::string recordedSha;  // empty: no record
    int64_t settledBy;        // how long after its change the file was verified
    std::string manifestSha;  // what the check asks for
    State state;
    const char* reason;  // part of the reason given
  };
  const Case cases[] = {
      {"no file", "", "", kSettled, goodSha, State::Missing, ""},
      {"no record, right bytes: read and recorded", good, "", kSettled, goodSha, State::Intact, ""},
      {"no record, wrong bytes", bad, "", kSettled, goodSha, State::Damaged, "its sha256 is "},
      {"settled record, believed without reading", bad, goodSha, kSettled, goodSha, State::Intact, ""},
      {"settled record under another digest", good, goodSha, kSettled, otherSha, State::Republished,
       "it was installed with the sha256 "},
      {"racy record, read again", bad, goodSha, kRacy, goodSha, State::Damaged, "its sha256 is "},
      {"racy record, still the installed bytes", good, goodSha, kRacy, otherSha, State::Republished,
       "the manifest now gives "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data_ / "file");
    Engine::PreferenceStore::DeleteKey(InstalledFiles::kPreferenceKey);
    if (!c.bytes.empty()) data_.Write("file", c.bytes);
    if (!c.recordedSha.empty()) Record("file", c.recordedSha, c.settledBy);

    InstalledFiles record = InstalledFiles::Load();
    std::string reason;
    EXPECT_EQ(record.Check(data_.path().string(), "file", c.manifestSha, reason), c.state);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    record.Save();
    // Only what was found intact stays recorded, with the digest it matched.
    auto kept = InstalledFiles::Load().Files();
    if (c.state == State::Intact) {
      ASSERT_TRUE(kept.count("file"));
      EXPECT_EQ(kept.at("file").sha256, c.manifestSha);
    } else {
      EXPECT_FALSE(kept.count("file"));
    }
  }
}

}  // namespace
