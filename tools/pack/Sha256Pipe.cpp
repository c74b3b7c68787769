#include "tools/pack/Sha256Pipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Error.h"

namespace Vestan::Pack {

Sha256Pipe::Sha256Pipe(int fd, uint64_t from, Sha256& digest)
    : fd_(fd),
      digest_(digest),
      blocks_(new char[kBlocks * kBlockSize]),
      end_(from),
      read_(from),
      done_(from),
      reader_([this] { ReadBack(); }),
      digester_([this] { DigestRead(); }) {}

Sha256Pipe::~Sha256Pipe() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  readable_.notify_one();
  digestible_.notify_one();
  reader_.join();
  digester_.join();
}

void Sha256Pipe::Advance(uint64_t end) {
  {
    std::lock_guard lock(mutex_);
    end_ = std::max(end_, end);
  }
  readable_.notify_one();
}

// Waking a thread costs more than reading a block, so the reader runs in bursts: once half the
// blocks are free it fills them all, and only then waits again.
bool Sha256Pipe::CanRead() const {
  if (read_ == end_ || !error_.empty()) return false;
  return refilling_ ? BlocksFull() < kBlocks : BlocksFull() <= kBlocks / 2;
}

void Sha256Pipe::ReadBack() {
  std::unique_lock lock(mutex_);
  for (;;) {
    refilling_ = false;
    readable_.wait(lock, [this] { return closing_ || CanRead(); });
    if (closing_) return;
    refilling_ = true;
    while (!closing_ && CanRead()) {
      const uint64_t from = read_;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(end_ - from, kBlockSize));
      const size_t slot = blocksRead_ % kBlocks;
      lock.unlock();
      ssize_t n = ::pread(fd_, blocks_.get() + slot * kBlockSize, want, static_cast<off_t>(from));
      int code = errno;
      lock.lock();
      if (n < 0 && code == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? std::strerror(code) : "the file is shorter than what was written";
        progressed_.notify_all();
        break;
      }
      lengths_[slot] = static_cast<size_t>(n);
      read_ += static_cast<uint64_t>(n);
      if (++blocksRead_ == blocksDone_ + 1) digestible_.notify_one();
    }
  }
}

void Sha256Pipe::DigestRead() {
  std::unique_lock lock(mutex_);
  for (;;) {
    digestible_.wait(lock, [this] { return closing_ || BlocksFull() > 0; });
    if (closing_) return;
    const size_t slot = blocksDone_ % kBlocks;
    const size_t length = lengths_[slot];
    lock.unlock();
    digest_.Update(std::string_view(blocks_.get() + slot * kBlockSize, length));
    lock.lock();
    done_ += length;
    ++blocksDone_;
    if (!refilling_ && BlocksFull() == kBlocks / 2) readable_.notify_one();
    if (done_ == end_) progressed_.notify_all();
  }
}

void Sha256Pipe::Finish() {
  std::unique_lock lock(mutex_);
  progressed_.wait(lock, [this] { return done_ == end_ || !error_.empty(); });
  if (!error_.empty()) throw Engine::IOError("cannot read back the written file to digest it: " + error_);
}

}  // namespace Vestan::Pack
