#include "tools/pack/PackOutput.h"

#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Sha256.h"

using Vestan::Pack::PackOutput;
using Vestan::Pack::Sha256;

namespace {

std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 + (i >> 10));
  return bytes;
}

// Gathered bytes are digested from memory and large files on the pipe's thread as they stream
// through; the digest must still be that of the whole file, in order, however the two kinds alternate.
TEST(PackOutput, DigestCoversEveryByteInOrderWhateverWayItWasWritten) {
  Testing::TempDir dir;
  const std::string small = Pattern(3000, 'a');
  const std::string large = Pattern((size_t{3} << 20) + 17, 'b');  // streamed through the pipe
  auto smallFile = dir.Write("small.bin", small);
  auto largeFile = dir.Write("large.bin", large);

  PackOutput out(dir / "out/test.pack");
  out.Write("prefix");
  out.WriteFile(largeFile, large.size());
  out.Write("between");
  out.WriteFile(smallFile, small.size());
  out.WriteFile(largeFile, large.size());
  const std::string digest = out.Finish();

  const std::string expected = "prefix" + large + "between" + small + large;
  EXPECT_EQ(dir.Read("out/test.pack"), expected);
  EXPECT_EQ(digest, Sha256::Of(expected));
  EXPECT_EQ(digest, Sha256::OfFile(dir / "out/test.pack"));
}

// Sizes either side of where a file stops being gathered and streams through the pipe, and one that
// goes round the pipe's blocks more than once and ends mid-block, each between gathered bytes.
TEST(PackOutput, DigestCoversLargeFilesOfAnySizeBetweenGatheredBytes) {
  const size_t sizes[] = {(size_t{1} << 20) - 1, size_t{1} << 20, (size_t{5} << 20) + 5};
  Testing::TempDir dir;
  std::string expected = "head";
  PackOutput out(dir / "out/test.pack");
  out.Write("head");
  for (size_t size : sizes) {
    const std::string bytes = Pattern(size, static_cast<char>('a' + size % 7));
    auto file = dir.Write("in" + std::to_string(size) + ".bin", bytes);
    out.WriteFile(file, size);
    out.Write("|");
    expected += bytes + "|";
  }
  const std::string fromMemory = Pattern((size_t{1} << 20) + 3, 'z');  // too large to gather
  out.Write(fromMemory);
  expected += fromMemory;
  const std::string digest = out.Finish();

  EXPECT_EQ(dir.Read("out/test.pack"), expected);
  EXPECT_EQ(digest, Sha256::Of(expected));
}

// A file that is not the size it was listed with stops the pack with an error, however much of it
// is already on its way to the digest.
TEST(PackOutput, AFileOfAnotherSizeIsAnError) {
  Testing::TempDir dir;
  const std::string large = Pattern((size_t{2} << 20) + 1, 'c');
  auto file = dir.Write("large.bin", large);
  PackOutput out(dir / "out/test.pack");
  out.WriteFile(file, large.size());
  EXPECT_THROW(out.WriteFile(file, large.size() + 1), Engine::IOError);
}

}  // namespace
