/*
 * Checks saving and reading of whole files, mostly by what is left on disk. Each test works in its
 * own temporary folder and, after a save, lists the files below it, so a forgotten temporary file
 * shows up as an extra name. Failed saves must throw IOError and leave existing content alone,
 * whereas ReadString answers nullopt when it cannot read.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "engine/core/Error.h"
#include "shell/utils/FileUtil.h"
#include "tests/support/TempDir.h"

using Vestan::Utils::FileUtil;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
  }
  // Directory iteration has no fixed order; sorting lets callers compare with a literal list.
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the body in a folder, then goes back.
template <class F>
void InFolder(const std::filesystem::path& folder, F body) {
  // The current folder belongs to the whole process, so it is put back on both ways out, and an
  // exception still reaches the test.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  try {
    body();
  } catch (...) {
    std::filesystem::current_path(previous);
    throw;
  }
  std::filesystem::current_path(previous);
}

}  // namespace

TEST(FileUtil, SaveMakesTheFolderBeforeTheLastSlashAndReplacesFiles) {
  Testing::TempDir dir;
  InFolder(dir.path(), [] {
    FileUtil::Save("a/b/c.pack", Bytes("pack bytes"));
    FileUtil::Save("plain.bin", Bytes("x"));
    FileUtil::Save("plain.bin", Bytes("second"));
    // Saving no bytes over an existing file empties it; the file is neither kept as it was nor
    // removed.
    FileUtil::Save("a/b/c.pack", {});
  });
  EXPECT_EQ(dir.Read("a/b/c.pack"), "");
  EXPECT_EQ(dir.Read("plain.bin"), "second");
  // Nothing but the saved files, no temporary ones.
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"a/b/c.pack", "plain.bin"}));
}

TEST(FileUtil, FailedSaveKeepsTheOldFileAndLeavesNoPartialOne) {
  Testing::TempDir dir;
  auto target = (dir / "data/pack.bin").string();
  FileUtil::Save(target, Bytes("complete old pack"));

  // A file size limit stands in for a full disk.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Lowering just the soft limit allows it to be raised again without privileges. 64 KiB is far
  // below the 1 MiB saved below, so the write fails partway.
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  try {
    FileUtil::Save(target, std::vector<uint8_t>(1 << 20, 7));
  } catch (const Engine::IOError& e) {
    error = e.what();
  }
  // Limit and handler are restored before the checks, as both apply to the whole process.
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(error.find("pack.bin"), std::string::npos) << error;
  EXPECT_EQ(dir.Read("data/pack.bin"), "complete old pack");
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"data/pack.bin"}));
}

TEST(FileUtil, SaveErrorsNameTheFile) {
  Testing::TempDir dir;
  dir.Write("blocker", "a file where a folder should be");
  std::filesystem::create_directories(dir / "folder");
  // Three ways to fail: a parent that is a regular file, a target that is a folder, and an empty
  // name.
  for (const auto& name : {(dir / "blocker/x.bin").string(), (dir / "folder").string(), std::string()}) {
    try {
      FileUtil::Save(name, Bytes("x"));
      ADD_FAILURE() << "no error for " << name;
    } catch (const Engine::IOError& e) {
      EXPECT_NE(std::string(e.what()).find("FileUtil"), std::string::npos) << e.what();
      // Searching for an empty name would succeed in any message and prove nothing.
      if (!name.empty()) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"blocker"}));
}

TEST(FileUtil, SaveStringAndReadStringRoundTripUtf8) {
  Testing::TempDir dir;
  auto name = (dir / "update.txt").string();
  std::string text = "{\"version\":\"1.2\",\"name\":\"\xe4\xb8\xad\xe6\x96\x87\"}";
  FileUtil::SaveString(name, text);
  EXPECT_EQ(dir.Read("update.txt"), text);  // no byte-order mark written
  EXPECT_EQ(FileUtil::ReadString(name), text);
}

TEST(FileUtil, ReadStringRecognisesByteOrderMarks) {
  Testing::TempDir dir;
  // Cases with zero bytes pass their length, or the string would end at the first one. In the
  // big-endian case the pair D83D DE00 joins into U+1F600, four bytes in UTF-8.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
      {std::string("\xFF\xFE{\0\xE9\0", 6), "{\xC3\xA9"},
      {std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), "h\xF0\x9F\x98\x80"},
      {std::string("\xFF\xFE\x00\xD8x", 5), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // lone surrogate, odd byte
  };
  int i = 0;
  for (const auto& c : cases) {
    // The counter goes up here, so the number in a failure message is one more than the one in the
    // file name.
    auto file = dir.Write("f" + std::to_string(i++), c.bytes);
    EXPECT_EQ(FileUtil::ReadString(file.string()), c.text) << i;
  }
  // nullopt means unreadable, which differs from the empty text that an empty file gives.
  EXPECT_EQ(FileUtil::ReadString((dir / "missing.txt").string()), std::nullopt);
  EXPECT_EQ(FileUtil::ReadString(dir.path().string()), std::nullopt);
  EXPECT_EQ(FileUtil::ReadString(""), std::nullopt);
}
