#include "tools/pack/Sha256Pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "engine/core/Error.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Sha256.h"

using Vestan::Pack::Sha256;
using Vestan::Pack::Sha256Pipe;

namespace {

constexpr size_t kBlock = Sha256Pipe::kBlockSize;
constexpr size_t kRing = Sha256Pipe::kBlocks * Sha256Pipe::kBlockSize;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  return bytes;
}

// The file under the pipe, opened for reading and writing like the pack being written.
class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~OpenFile() { ::close(fd_); }
  int fd() const { return fd_; }
  void Append(std::string_view bytes) const { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), bytes.size()); }

 private:
  int fd_;
};

struct PipeCase {
  const char* name;
  size_t from;                 // bytes in the file before the pipe starts
  std::vector<size_t> writes;  // each written, then advanced to
};

// The writer advances in steps that fall anywhere within the blocks, and the file may be longer than
// the ring, so the reader waits for the writer and for free blocks, both mid-stretch.
TEST(Sha256Pipe, DigestsExactlyTheAdvancedBytesAfterTheStartInOrder) {
  const PipeCase cases[] = {
      {"nothing advanced", 10, {}},
      {"one byte", 0, {1}},
      {"one block less a byte", 3, {kBlock - 1}},
      {"one block", 0, {kBlock}},
      {"one block and a byte", 5, {kBlock + 1}},
      {"the ring twice and a bit, in one step", 7, {2 * kRing + 17}},
      {"steps across blocks", 1, {kBlock / 3, kBlock, 2 * kBlock + 5, 1, kRing - 9, kBlock / 2}},
      {"a step of nothing", 0, {100, 0, 100}},
  };
  Testing::TempDir dir;
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t total = c.from;
    for (size_t w : c.writes) total += w;
    const std::string bytes = Pattern(total);
    OpenFile file(dir / "out.pack");
    file.Append(std::string_view(bytes).substr(0, c.from));

    Sha256 digest;
    digest.Update("head");  // what was digested before the pipe stays first
    {
      Sha256Pipe pipe(file.fd(), c.from, digest);
      size_t end = c.from;
      for (size_t w : c.writes) {
        file.Append(std::string_view(bytes).substr(end, w));
        end += w;
        pipe.Advance(end);
      }
      pipe.Finish();
    }
    EXPECT_EQ(digest.Finish(), Sha256::Of("head" + bytes.substr(c.from)));
  }
}

TEST(Sha256Pipe, ReportsAFileShorterThanWhatWasAdvanced) {
  Testing::TempDir dir;
  OpenFile file(dir / "out.pack");
  file.Append(Pattern(3 * kBlock + 10));
  Sha256 digest;
  Sha256Pipe pipe(file.fd(), 0, digest);
  pipe.Advance(3 * kBlock + 11);
  try {
    pipe.Finish();
    FAIL() << "a short file went unnoticed";
  } catch (const Engine::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("shorter"), std::string::npos) << e.what();
  }
}

// A copy that fails midway leaves the pipe with work it will never finish; it must still end.
TEST(Sha256Pipe, EndsWithoutFinishWhileWorkIsPending) {
  Testing::TempDir dir;
  OpenFile file(dir / "out.pack");
  file.Append(Pattern(kRing + kBlock));
  Sha256 digest;
  {
    Sha256Pipe pipe(file.fd(), 0, digest);
    pipe.Advance(10 * kRing);
  }
  SUCCEED();
}

}  // namespace
