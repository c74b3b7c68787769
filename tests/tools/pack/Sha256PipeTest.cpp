#include "tools/pack/Sha256Pipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/pack/Sha256.h"

using Vestan::Pack::Sha256;
using Vestan::Pack::Sha256Pipe;

namespace {

constexpr size_t kBlock = Sha256Pipe::kBlockSize;

std::string Pattern(size_t size, size_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed + i) * 131 + (i >> 12));
  return bytes;
}

struct PipeCase {
  const char* name;
  std::vector<size_t> lengths;  // pushed in turn
};

// Each push goes into the digest whole and in order after what was digested before, including
// when the writer runs ahead of the digest and blocks are filled again.
TEST(Sha256Pipe, DigestsEveryPushedBlockInOrder) {
  std::vector<size_t> moreThanTheRing;
  for (size_t i = 0; i < 3 * Sha256Pipe::kBlocks + 1; ++i) moreThanTheRing.push_back(i % 3 == 0 ? kBlock : kBlock - i);
  const PipeCase cases[] = {
      {"nothing pushed", {}},
      {"one byte", {1}},
      {"one block", {kBlock}},
      {"pushes of nothing between", {0, 100, 0, kBlock - 1}},
      {"more blocks than the ring holds", moreThanTheRing},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = "head";
    Sha256 digest;
    digest.Update("head");
    {
      Sha256Pipe pipe(digest);
      for (size_t i = 0; i < c.lengths.size(); ++i) {
        const std::string bytes = Pattern(c.lengths[i], i);
        std::memcpy(pipe.Take(), bytes.data(), bytes.size());
        pipe.Push(bytes.size());
        expected += bytes;
      }
      pipe.Finish();
    }
    EXPECT_EQ(digest.Finish(), Sha256::Of(expected));
  }
}

// A write that fails midway leaves the pipe with blocks it will never finish; it must still end.
TEST(Sha256Pipe, EndsWithoutFinishWhileBlocksArePending) {
  Sha256 digest;
  {
    Sha256Pipe pipe(digest);
    for (size_t i = 0; i < Sha256Pipe::kBlocks; ++i) {
      std::memset(pipe.Take(), 'x', kBlock);
      pipe.Push(kBlock);
    }
  }
  SUCCEED();
}

}  // namespace

namespace {

// The second digest gets exactly the blocks pushed while it was set, before and after the pipe
// starts its threads, and FinishSecond hands it over complete while the first runs on.
TEST(Sha256Pipe, ASecondDigestTakesTheBlocksPushedWhileItIsSet) {
  const size_t blocks = 3 * Sha256Pipe::kBlocks;
  for (size_t from : {size_t{0}, blocks / 2}) {
    SCOPED_TRACE(from);
    Sha256 whole, second;
    Sha256 expectedWhole, expectedSecond;
    Sha256Pipe pipe(whole);
    for (size_t i = 0; i < blocks; ++i) {
      if (i == from) pipe.SetSecond(&second);
      if (i == from + Sha256Pipe::kBlocks + 3) {
        pipe.SetSecond(nullptr);
        pipe.FinishSecond();
        EXPECT_EQ(second.Finish(), expectedSecond.Finish());
      }
      const std::string bytes = Pattern(kBlock - i, i);
      expectedWhole.Update(bytes);
      if (i >= from && i < from + Sha256Pipe::kBlocks + 3) expectedSecond.Update(bytes);
      std::memcpy(pipe.Take(), bytes.data(), bytes.size());
      pipe.Push(bytes.size());
    }
    pipe.Finish();
    EXPECT_EQ(whole.Finish(), expectedWhole.Finish());
  }
}

}  // namespace
