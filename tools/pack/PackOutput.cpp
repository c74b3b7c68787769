/*
 * Keeps the file and its digests in step: bytes go to the descriptor and into the pipe in the same
 * order, whether they were gathered in the block or streamed past it. Gathered bytes are therefore
 * flushed before a large payload and at both ends of a bundle. BeginBundle and EndBundle enclose
 * one bundle's writes, and Finish comes last.
 */
#include "tools/pack/PackOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Error.h"
#include "tools/pack/SourceFile.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;

namespace {
constexpr size_t kBlockSize = size_t{1} << 20;
}  // namespace

PackOutput::PackOutput(const fs::path& file) : path_(file) {
  std::error_code ec;
  // The error is ignored because open then fails and reports the reason.
  fs::create_directories(file.parent_path(), ec);
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(std::strerror(errno));
  block_.reserve(kBlockSize);
}

PackOutput::~PackOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void PackOutput::Fail(const std::string& why) const {
  throw Engine::IOError(path_.string() + ": cannot write the file: " + why);
}

void PackOutput::BeginBundle() {
  // The bundle's bytes start a block of their own, so every block belongs to one bundle.
  Flush();
  bundleDigest_ = std::make_unique<Sha256>();
  pipe_.SetSecond(bundleDigest_.get());
}

std::string PackOutput::EndBundle() {
  // Flushed while the second digest is still attached, or the bundle's last gathered bytes would
  // be missing from it.
  Flush();
  pipe_.SetSecond(nullptr);
  pipe_.FinishSecond();
  std::string digest = bundleDigest_->Finish();
  bundleDigest_.reset();
  return digest;
}

void PackOutput::Write(std::string_view bytes) {
  // Also empties the block before a large write, which would otherwise overtake the bytes gathered
  // earlier.
  if (block_.size() + bytes.size() > kBlockSize) Flush();
  if (bytes.size() >= kBlockSize) {
    WriteAll(bytes.data(), bytes.size());
    pipe_.Add(bytes);
    return;
  }
  block_.append(bytes);
}

void PackOutput::Flush() {
  if (block_.empty()) return;
  WriteAll(block_.data(), block_.size());
  pipe_.Add(block_);
  block_.clear();
}

void PackOutput::WriteAll(const char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, bytes + done, count - done);
    // A signal may interrupt the write before any byte is out; a partial write just moves on to
    // the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

void PackOutput::WriteFile(const fs::path& file, uint64_t size) {
  auto fail = [&](std::string_view why) { throw Engine::IOError(file.string() + ": " + std::string(why)); };
  SourceFile source(file);
  if (!source.IsOpen()) fail("cannot read the file");
  const std::optional<uint64_t> found = source.Size();
  if (!found) fail("cannot read the file");
  if (*found != size) fail("the file changed its size while it was written");
  if (size < kBlockSize) {
    // A small file is read straight into the gathered block: one read, no copy call per file.
    if (block_.size() + size > kBlockSize) Flush();
    size_t at = block_.size();
    block_.resize(at + size);
    const std::optional<size_t> read = source.Read(block_.data() + at, size);
    if (!read || *read != size) {
      // Drops the space made for the file, so unread filler cannot reach the pack.
      block_.resize(at);
      fail(!read ? "cannot read the file" : "the file became shorter while it was written");
    }
    return;
  }
  // A large file is read straight into the pipe's blocks, each written out and then digested.
  Flush();
  for (uint64_t left = size; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, Sha256Pipe::kBlockSize));
    char* block = pipe_.Take();
    const std::optional<size_t> read = source.Read(block, want);
    if (!read || *read != want) fail(!read ? "cannot read the file" : "the file became shorter while it was written");
    WriteAll(block, want);
    pipe_.Push(want);
    left -= want;
  }
}

std::string PackOutput::Finish() {
  Flush();
  pipe_.Finish();
  std::string digest = digest_.Finish();
  int fd = fd_;
  // Cleared before close, so the destructor does not close the descriptor again when Fail throws.
  fd_ = -1;
  if (::close(fd) != 0) Fail(std::strerror(errno));
  return digest;
}

}  // namespace Vestan::Pack
