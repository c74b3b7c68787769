#include "tools/pack/Sha256Pipe.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Vestan::Pack {

Sha256Pipe::Sha256Pipe(Sha256& digest) : digest_(digest), first_(new char[kBlockSize]) {}

Sha256Pipe::~Sha256Pipe() {
  if (!Threaded()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  blockFull_.notify_all();
  digester_.join();
  seconder_.join();
}

char* Sha256Pipe::Take() {
  if (!Threaded()) return first_.get();
  std::unique_lock lock(mutex_);
  if (BlocksFull() == kBlocks) {
    // Waking the writer for each block would cost the digest's thread a system call every time, so
    // a writer that has to wait waits until it can fill half the blocks in one go.
    writerWaits_ = true;
    blockFreed_.wait(lock, [this] { return BlocksFull() <= kBlocks / 2; });
    writerWaits_ = false;
  }
  return BlockAt(blocksPushed_);
}

void Sha256Pipe::Push(size_t length) {
  // Nothing is pending without the thread: the block is digested here and is free again.
  if (!Threaded()) return DigestHere(std::string_view(first_.get(), length));
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    lengths_[blocksPushed_ % kBlocks] = length;
    seconds_[blocksPushed_ % kBlocks] = second_;
    ++blocksPushed_;
    // A reader waits only when it had nothing left.
    wasEmpty = blocksPushed_ == blocksDone_[0] + 1 || blocksPushed_ == blocksDone_[1] + 1;
  }
  if (wasEmpty) blockFull_.notify_all();
}

void Sha256Pipe::Add(std::string_view bytes) {
  if (!Threaded()) return DigestHere(bytes);
  while (!bytes.empty()) {
    const size_t length = std::min(bytes.size(), kBlockSize);
    std::memcpy(Take(), bytes.data(), length);
    Push(length);
    bytes.remove_prefix(length);
  }
}

void Sha256Pipe::DigestHere(std::string_view bytes) {
  digest_.Update(bytes);
  if (second_) second_->Update(bytes);
  bytesPushed_ += bytes.size();
  if (bytesPushed_ <= kOwnThreadAfter) return;
  blocks_.reset(new char[kBlocks * kBlockSize]);
  first_.reset();
  digester_ = std::thread([this] { DigestPushed(0); });
  seconder_ = std::thread([this] { DigestPushed(1); });
}

void Sha256Pipe::Finish() {
  if (!Threaded()) return;
  std::unique_lock lock(mutex_);
  writerWaits_ = true;
  blockFreed_.wait(lock, [this] { return BlocksFull() == 0; });
  writerWaits_ = false;
}

void Sha256Pipe::FinishSecond() {
  if (!Threaded()) return;
  std::unique_lock lock(mutex_);
  writerWaits_ = true;
  blockFreed_.wait(lock, [this] { return blocksDone_[1] == blocksPushed_; });
  writerWaits_ = false;
}

void Sha256Pipe::DigestPushed(int reader) {
  uint64_t& done = blocksDone_[static_cast<size_t>(reader)];
  std::unique_lock lock(mutex_);
  for (;;) {
    blockFull_.wait(lock, [&] { return closing_ || done < blocksPushed_; });
    if (closing_) return;
    const char* block = BlockAt(done);
    const size_t length = lengths_[done % kBlocks];
    Sha256* digest = reader == 0 ? &digest_ : seconds_[done % kBlocks];
    lock.unlock();
    if (digest) digest->Update(std::string_view(block, length));
    lock.lock();
    ++done;
    // The writer waits for half the blocks to be free, for all, or for the second digests.
    if (writerWaits_ && (BlocksFull() <= kBlocks / 2 || blocksDone_[1] == blocksPushed_)) blockFreed_.notify_all();
  }
}

}  // namespace Vestan::Pack
