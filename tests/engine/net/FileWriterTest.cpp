#include "engine/net/FileWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

using Engine::FileWriter;

namespace {

constexpr size_t kBlock = FileWriter::kBlockBytes;

std::string Pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 13 + i / 509);
  return s;
}

// Opens the file as a body's file is opened: for reading and writing, at its end.
int OpenAtEnd(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::lseek(fd, 0, SEEK_END);
  return fd;
}

void WriteInPieces(FileWriter& writer, const std::string& body, size_t piece) {
  for (size_t at = 0; at < body.size(); at += piece) {
    writer.Write(reinterpret_cast<const uint8_t*>(body.data()) + at, std::min(piece, body.size() - at));
  }
}

TEST(FileWriterTest, WritesTheBodyInOrderAndTheHookSeesTheWholeFile) {
  struct Case {
    const char* name;
    size_t kept;   // bytes the file holds before the body
    size_t body;   // body bytes
    size_t piece;  // bytes per Write
    bool hook;
  };
  const Case cases[] = {
      {"empty body", 0, 0, 1, true},
      {"a few bytes", 0, 10, 3, true},
      {"exactly one block", 0, kBlock, 16384, true},
      {"every slot used twice over", 0, kBlock * FileWriter::kBlocks * 2 + 7, 65537, true},
      {"pieces larger than a block", 0, kBlock * 3 + 5, kBlock + 1, true},
      {"continued file", 5000, kBlock + 1, 4096, true},
      {"continued file longer than a block", kBlock * 2 + 3, 100, 100, true},
      {"no hook", 5000, kBlock * 2 + 9, 16384, false},
  };
  Testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = Pattern(c.kept, 'k'), body = Pattern(c.body, 'b');
    auto path = dir.Write("body.bin", kept);
    std::string seen;
    FileWriter::Hook hook;
    if (c.hook)
      hook = [&seen](const uint8_t* data, size_t size) { seen.append(reinterpret_cast<const char*>(data), size); };
    FileWriter writer(OpenAtEnd(path), path.string(), c.kept, hook);
    WriteInPieces(writer, body, c.piece);
    EXPECT_EQ(writer.Finish(), "");
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(dir.Read("body.bin") == kept + body);
    if (c.hook) {
      EXPECT_TRUE(seen == kept + body) << seen.size() << " bytes seen";
    }
  }
}

TEST(FileWriterTest, AFailedWriteOrReadBackIsReportedAndStopsTheRest) {
  struct Case {
    const char* name;
    int flags;    // how the file is opened
    size_t kept;  // bytes the hook must read back
    std::string error;
  };
  Testing::TempDir dir;
  auto path = dir.Write("body.bin", "12345");
  const Case cases[] = {
      {"read-only file", O_RDONLY, 0, "cannot write " + path.string() + ": Bad file descriptor"},
      {"file shorter than kept", O_RDWR, 9, "cannot read " + path.string() + ": it is shorter than before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t seen = 0;
    FileWriter writer(::open(path.c_str(), c.flags | O_CLOEXEC), path.string(), c.kept,
                      [&seen](const uint8_t*, size_t size) { seen += size; });
    WriteInPieces(writer, Pattern(kBlock * (FileWriter::kBlocks + 2), 'x'), 16384);
    EXPECT_EQ(writer.Finish(), c.error);
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Finish(), c.error);
    // Never more than the blocks in flight when the failure came.
    EXPECT_LE(seen, kBlock * FileWriter::kBlocks + c.kept);
  }
}

// A continued file that shrank after it was measured is opened at its shorter end: a body byte
// written there would stand where the read-back still reads. The hook holds the read-back until
// the writer has had every chance to write (the body reached the file, or the writer gave up),
// so the outcome does not depend on which thread runs first.
TEST(FileWriterTest, AFileThatShrankFailsBeforeAnyBodyByteLandsInIt) {
  Testing::TempDir dir;
  auto path = dir.Write("body.bin", "12345");
  std::atomic<FileWriter*> constructed{nullptr};
  size_t seen = 0;
  auto hook = [&](const uint8_t*, size_t size) {
    FileWriter* writer = nullptr;
    while (!(writer = constructed.load())) std::this_thread::yield();
    while (std::filesystem::file_size(path) <= 5 && !writer->Failed()) std::this_thread::yield();
    seen += size;
  };
  FileWriter writer(OpenAtEnd(path), path.string(), 9, hook);
  constructed = &writer;
  WriteInPieces(writer, Pattern(kBlock * (FileWriter::kBlocks + 2), 'x'), 16384);
  EXPECT_EQ(writer.Finish(), "cannot read " + path.string() + ": it is shorter than before");
  EXPECT_EQ(seen, 0u) << "bytes the hook took";
  EXPECT_EQ(std::filesystem::file_size(path), 5u) << "bytes the file holds";
}

TEST(FileWriterTest, AWriterDroppedWithoutFinishLeavesWholeBlocksInOrder) {
  Testing::TempDir dir;
  auto path = dir.Write("body.bin", "");
  const std::string body = Pattern(kBlock * 5 + 100, 'd');
  {
    FileWriter writer(OpenAtEnd(path), path.string(), 0, [](const uint8_t*, size_t) {});
    WriteInPieces(writer, body, 16384);
  }
  // What was written is a prefix of the body: a later answer may continue it.
  std::string written = dir.Read("body.bin");
  EXPECT_EQ(written.size() % kBlock, 0u);
  EXPECT_TRUE(body.compare(0, written.size(), written) == 0);
}

}  // namespace
