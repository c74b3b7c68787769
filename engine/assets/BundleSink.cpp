/*
 * Supplies the plain way of putting a file into a sink: read it block by block and pass each block
 * to Write. The byte count must match the size given by the caller exactly, so growth or shrinkage
 * is an error.
 */
#include "engine/assets/BundleSink.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Engine {

void BundleSink::WriteFile(const std::filesystem::path& file, uint64_t size) {
  auto fail = [&](std::string_view why) { throw IOError(Log::Format("{0}: {1}", file.string(), why)); };
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read the file");
  // A fixed block, so a file of any size costs the same memory.
  std::vector<char> block(std::min<uint64_t>(size, uint64_t{1} << 20));
  // For size 0 the block is empty and the loop is skipped; only the check for extra bytes runs.
  uint64_t left = size;
  while (left > 0) {
    auto want = static_cast<std::streamsize>(std::min<uint64_t>(left, block.size()));
    in.read(block.data(), want);
    if (in.gcount() != want) fail(in.bad() ? "cannot read the file" : "the file became shorter while it was written");
    Write(std::string_view(block.data(), static_cast<size_t>(want)));
    left -= static_cast<uint64_t>(want);
  }
  if (in.peek() != std::char_traits<char>::eof()) fail("the file became longer while it was written");
}

}  // namespace Engine
