/*
 * Writes small archives into a temporary folder, extracts them and compares the files on disk with
 * what went in. UnzipEnumerator is driven step by step: the first MoveNext opens the archive, each
 * later one handles one entry, and a final one returns false. ZipUtil::UnzipFile does the whole
 * extraction in one call. Stepping by hand lets a failure surface as Engine::IOError, whereas an
 * archive that UnzipFile cannot open gives a false result. The later tests edit archive bytes
 * directly to reach errors that a well-formed archive would not cause.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "shell/utils/UnzipEnumerator.h"
#include "shell/utils/ZipUtil.h"
#include "tests/shell/utils/ZipFixture.h"
#include "tests/support/TempDir.h"

using Testing::ZipEntry;
using Vestan::Utils::UnzipEnumerator;
using Vestan::Utils::ZipUtil;

namespace {

// Byte i depends only on i, so a second call with the same size gives the expected content again.
// i * 31 alone would repeat every 256 bytes; i / 977 shifts the pattern by one every 977 bytes, so
// a block written in the wrong place is more likely to show.
std::string Big(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + i / 977) & 0xff);
  return s;
}

}  // namespace

TEST(UnzipEnumerator, OneEntryPerStepThenCompletes) {
  Testing::TempDir dir;
  std::vector<ZipEntry> entries = {{"readme.txt", "hello"},
                                   {"data/", ""},
                                   {"data/big.bin", Big(100000)},
                                   {"data/deep/", ""},
                                   {"data/deep/x.json", "{}"}};
  auto archive = dir / "content.zip";
  Testing::WriteZip(archive, entries);
  auto out = dir / "out/nested";
  std::vector<std::string> written;

  UnzipEnumerator unzip;
  unzip.filename = archive.string();
  unzip.output = out.string();
  unzip.outputFiles = &written;
  ASSERT_TRUE(unzip.MoveNext());  // opens only
  EXPECT_TRUE(std::filesystem::is_directory(out));
  EXPECT_FALSE(std::filesystem::exists(out / "readme.txt"));
  EXPECT_EQ(unzip.Index(), 0);
  // Folder entries count too: three files and two folders.
  EXPECT_EQ(unzip.Count(), 5);
  EXPECT_FALSE(unzip.IsCompleted());

  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(unzip.MoveNext()) << i;
    EXPECT_EQ(unzip.Index(), static_cast<int>(i + 1));
  }
  EXPECT_EQ(dir.Read("out/nested/readme.txt"), "hello");
  EXPECT_EQ(dir.Read("out/nested/data/big.bin"), Big(100000));
  EXPECT_EQ(dir.Read("out/nested/data/deep/x.json"), "{}");
  // The step that finds nothing left returns false but still advances the index, from 5 to 6.
  EXPECT_FALSE(unzip.MoveNext());
  EXPECT_TRUE(unzip.IsCompleted());
  EXPECT_EQ(unzip.Index(), 6);
  // Only file entries are listed, by their names in the archive and not by their paths on disk.
  EXPECT_EQ(written, (std::vector<std::string>{"readme.txt", "data/big.bin", "data/deep/x.json"}));

  // A further step opens the archive for a second pass; the index keeps counting.
  dir.Write("out/nested/readme.txt", "changed since");
  EXPECT_TRUE(unzip.MoveNext());
  EXPECT_FALSE(unzip.IsCompleted());
  EXPECT_TRUE(unzip.MoveNext());
  // Reopening leaves the index at 6, and extracting the first entry makes it 7.
  EXPECT_EQ(unzip.Index(), 7);
  EXPECT_EQ(dir.Read("out/nested/readme.txt"), "hello");
}

TEST(UnzipEnumerator, EmptyArchiveOpensThenEnds) {
  Testing::TempDir dir;
  Testing::WriteZip(dir / "empty.zip", {});
  UnzipEnumerator unzip;
  unzip.filename = (dir / "empty.zip").string();
  unzip.output = (dir / "out").string();
  EXPECT_TRUE(unzip.MoveNext());
  EXPECT_FALSE(unzip.MoveNext());
  EXPECT_TRUE(unzip.IsCompleted());
  // Opening leaves the index at 0, so the 1 comes from the closing step alone.
  EXPECT_EQ(unzip.Index(), 1);
}

TEST(ZipUtil, UnzipFileExtractsAndReplacesExistingFiles) {
  Testing::TempDir dir;
  Testing::WriteZip(dir / "a.zip", {{"x.txt", "new x"}, {"sub/", ""}, {"sub/y.txt", "new y"}});
  // The old text is longer than the new one, so a write that did not truncate the file would leave
  // a tail behind "new x".
  dir.Write("out/x.txt", "old x that is longer than the new one");
  std::vector<std::string> written;
  EXPECT_TRUE(ZipUtil::UnzipFile((dir / "a.zip").string(), (dir / "out").string(), "", &written));
  EXPECT_EQ(dir.Read("out/x.txt"), "new x");
  EXPECT_EQ(dir.Read("out/sub/y.txt"), "new y");
  EXPECT_EQ(written.size(), 2u);
  // The list of written files is optional, and extracting again over the first run's output
  // succeeds.
  EXPECT_TRUE(ZipUtil::UnzipFile((dir / "a.zip").string(), (dir / "out").string(), "", nullptr));
}

TEST(ZipUtil, UnreadableArchiveLogsAndReturnsFalse) {
  Testing::TempDir dir;
  dir.Write("not-a.zip", "this is not an archive at all, just text long enough to look for a directory");
  // An empty filename or output ends quietly with false, while a file that is missing or is no
  // archive is also logged as an error with its name.
  struct Case {
    std::string filename, output;
    bool logged;
  } cases[] = {
      {(dir / "missing.zip").string(), (dir / "out1").string(), true},
      {(dir / "not-a.zip").string(), (dir / "out2").string(), true},
      {"", (dir / "out3").string(), false},
      {(dir / "missing.zip").string(), "", false},
  };
  for (const auto& c : cases) {
    Engine::ScopedLogCapture log;
    std::vector<std::string> written;
    EXPECT_FALSE(ZipUtil::UnzipFile(c.filename, c.output, "", &written)) << c.filename;
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(log->Contains(Engine::LogLevel::Error, "[UnzipEnumerator]"), c.logged) << log->All();
    if (c.logged) {
      EXPECT_TRUE(log->Contains(c.filename)) << log->All();
    }
  }
}

TEST(ZipUtil, PasswordProtectedArchives) {
  Testing::TempDir dir;
  struct Method {
    const char* label;
    uint16_t id;
  } methods[] = {{"AES-256", ZIP_EM_AES_256}, {"PKWARE", ZIP_EM_TRAD_PKWARE}};
  for (const auto& method : methods) {
    auto archive = (dir / (std::string(method.label) + ".zip")).string();
    Testing::WriteZip(archive, {{"secret.txt", "the treasure"}, {"more.bin", Big(20000)}}, "s3cret!", method.id);

    auto good = dir / method.label / "good";
    EXPECT_TRUE(ZipUtil::UnzipFile(archive, good.string(), "s3cret!", nullptr)) << method.label;
    EXPECT_EQ(dir.Read(std::string(method.label) + "/good/secret.txt"), "the treasure");
    EXPECT_EQ(dir.Read(std::string(method.label) + "/good/more.bin"), Big(20000));

    // The list of entries in a zip is not encrypted, so opening succeeds with any password. The
    // error comes from the step that reads the first entry, and its text names that entry.
    for (const std::string password : {"wrong", ""}) {
      UnzipEnumerator unzip;
      unzip.filename = archive;
      unzip.output = (dir / method.label / "bad").string();
      unzip.password = password;
      ASSERT_TRUE(unzip.MoveNext());
      try {
        unzip.MoveNext();
        ADD_FAILURE() << method.label << " opened with password '" << password << "'";
      } catch (const Engine::IOError& e) {
        EXPECT_NE(std::string(e.what()).find("secret.txt"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(ZipUtil, EntriesOutsideTheOutputFolderAreSkipped) {
  Testing::TempDir dir;
  auto root = dir / "jail";
  auto out = root / "out";
  // The output folder sits one level below jail, so an entry that climbs one level, such as ../x,
  // would land in jail and show up in the listing below.
  std::filesystem::create_directories(out);
  auto absoluteTarget = dir / "abs-target.txt";
  std::vector<ZipEntry> entries = {
      {"../x", "climb"},       {absoluteTarget.string(), "rooted"},
      {"a/../../y", "climb"},  {"..\\z", "climb"},
      {"C:/w", "drive"},       {"..", "dots"},
      {"../outside/", ""},     {"a/../ok.txt", "fine"},
      {"./b.txt", "fine too"},
  };
  Testing::WriteZip(dir / "hostile.zip", entries);
  Engine::ScopedLogCapture log;
  std::vector<std::string> written;
  EXPECT_TRUE(ZipUtil::UnzipFile((dir / "hostile.zip").string(), out.string(), "", &written));

  // a/../ok.txt goes down one level and back up, so it is written as ok.txt directly in the output
  // folder, yet it is reported under its archive name.
  EXPECT_EQ(written, (std::vector<std::string>{"a/../ok.txt", "./b.txt"}));
  EXPECT_EQ(dir.Read("jail/out/ok.txt"), "fine");
  EXPECT_EQ(dir.Read("jail/out/b.txt"), "fine too");
  EXPECT_FALSE(std::filesystem::exists(absoluteTarget));
  EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
  std::vector<std::string> inJail;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    inJail.push_back(std::filesystem::relative(e.path(), root).string());
  }
  std::sort(inJail.begin(), inJail.end());
  EXPECT_EQ(inJail, (std::vector<std::string>{"out", "out/b.txt", "out/ok.txt"}));
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, "[UnzipEnumerator] skipped ../x")) << log->All();
  // Seven of the nine entries are skipped with one warning each, the folder entry ../outside/
  // included.
  EXPECT_EQ(log->Count(Engine::LogLevel::Warning), 7u) << log->All();

  struct Name {
    std::string name;
    bool inside;
  } names[] = {{"a", true},     {"a/b/c", true}, {"a/./b", true},   {"a/..", true},     {"a/../b", true},
               {"../a", false}, {"/a", false},   {"\\a", false},    {"a/../..", false}, {"a\\..\\..\\b", false},
               {"D:b", false},  {"..", false},   {"./../a", false}, {"a//b", true}};
  // A name must not go above its starting folder at any point: a/../.. goes 1, 0, -1 and fails,
  // while a/.. ends at 0 and passes. A backslash separates parts just like a slash, "." adds no
  // depth, and a leading separator or a drive prefix fails at once.
  for (const auto& n : names) EXPECT_EQ(UnzipEnumerator::StaysInside(n.name), n.inside) << n.name;
}

TEST(ZipUtil, FileWithoutItsFolderEntryReachesTheCaller) {
  Testing::TempDir dir;
  Testing::WriteZip(dir / "a.zip", {{"first.txt", "1"}, {"nofolder/file.txt", "2"}});
  UnzipEnumerator unzip;
  unzip.filename = (dir / "a.zip").string();
  unzip.output = (dir / "out").string();
  ASSERT_TRUE(unzip.MoveNext());
  // This step extracts first.txt. The next one meets a file whose folder has no entry of its own;
  // that folder is not created on demand, so the step throws.
  ASSERT_TRUE(unzip.MoveNext());
  try {
    unzip.MoveNext();
    ADD_FAILURE() << "no error";
  } catch (const Engine::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("nofolder/file.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.Read("out/first.txt"), "1");
}

TEST(ZipUtil, DamagedDataReachesTheCallerAndKeepsEarlierEntries) {
  Testing::TempDir dir;
  auto archive = dir / "a.zip";
  std::string big = Big(200000);
  Testing::WriteZip(archive, {{"good.txt", "fine"}, {"broken.bin", big}});
  // Flip bytes in the middle of the second entry's compressed data.
  std::string bytes = dir.Read("a.zip");
  // The first match is in the entry's local header, because the central directory, which repeats
  // the name, comes after all the data. Starting 200 bytes further on leaves that header intact.
  size_t at = bytes.find("broken.bin");
  ASSERT_NE(at, std::string::npos);
  // XOR with a non-zero value changes each byte whatever it held before.
  for (size_t i = at + 200; i < at + 260; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  dir.Write("a.zip", bytes);

  UnzipEnumerator unzip;
  unzip.filename = archive.string();
  unzip.output = (dir / "out").string();
  ASSERT_TRUE(unzip.MoveNext());
  ASSERT_TRUE(unzip.MoveNext());
  EXPECT_THROW(unzip.MoveNext(), Engine::IOError);
  EXPECT_EQ(dir.Read("out/good.txt"), "fine");
}

TEST(ZipUtil, AnEntryClaimingStrongEncryptionIsRefusedWithoutALeak) {
  Testing::TempDir dir;
  auto archive = dir / "a.zip";
  Testing::WriteZip(archive, {{"good.txt", "fine"}, {"claims.txt", "plain"}});
  // Set "encrypted" and "strong encryption" in the second entry's central directory record:
  // libzip refuses the method, and used to leak the readers it had set up for the entry.
  std::string bytes = dir.Read("a.zip");
  size_t record = bytes.find("PK\x01\x02");
  // The first match is the record of good.txt; searching on from behind its signature finds that
  // of claims.txt. If the first search fails, npos + 4 wraps round to 3 and this one fails too, so
  // one check covers both.
  record = bytes.find("PK\x01\x02", record + 4);
  ASSERT_NE(record, std::string::npos);
  // Byte 8 of a central directory record is the low byte of its flags. 0x41 sets bit 0, encrypted,
  // and bit 6, strong encryption, and keeps the other bits.
  bytes[record + 8] = static_cast<char>(bytes[record + 8] | 0x41);
  dir.Write("a.zip", bytes);

  UnzipEnumerator unzip;
  unzip.filename = archive.string();
  unzip.output = (dir / "out").string();
  // With a password set, the refusal cannot be put down to a missing one.
  unzip.password = "s3cret!";
  ASSERT_TRUE(unzip.MoveNext());
  ASSERT_TRUE(unzip.MoveNext());
  try {
    unzip.MoveNext();
    ADD_FAILURE() << "the entry was read";
  } catch (const Engine::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("claims.txt: Encryption method not supported"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.Read("out/good.txt"), "fine");
}
