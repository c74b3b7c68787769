#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

// Digests blocks on a thread of its own while the writer fills the next ones: the digest is the
// slow part of writing a pack, so its thread does nothing else. A few blocks serve any length.
class Sha256Pipe {
 public:
  // Small blocks: the digest starts on one as soon as it is filled, and the ring stays in the cache.
  static constexpr size_t kBlockSize = size_t{128} << 10;
  static constexpr size_t kBlocks = 16;

  // The digest is not touched elsewhere until Finish.
  explicit Sha256Pipe(Sha256& digest);
  ~Sha256Pipe();
  Sha256Pipe(const Sha256Pipe&) = delete;
  Sha256Pipe& operator=(const Sha256Pipe&) = delete;

  // A block of kBlockSize bytes to fill, waiting while none is free; the writer's until Push.
  char* Take();
  // Hands the block from Take over to the digest, its first `length` bytes.
  void Push(size_t length);
  // Waits until everything pushed is in the digest.
  void Finish();

 private:
  void DigestPushed();
  size_t BlocksFull() const { return static_cast<size_t>(blocksPushed_ - blocksDone_); }
  char* BlockAt(uint64_t n) const { return blocks_.get() + (n % kBlocks) * kBlockSize; }

  Sha256& digest_;
  std::unique_ptr<char[]> blocks_;  // block n is at n % kBlocks
  std::array<size_t, kBlocks> lengths_{};
  std::mutex mutex_;
  std::condition_variable blockFreed_;  // half the blocks are free, or all is digested
  std::condition_variable blockFull_;
  uint64_t blocksPushed_ = 0;
  uint64_t blocksDone_ = 0;
  bool writerWaits_ = false;
  bool closing_ = false;
  std::thread digester_;
};

}  // namespace Vestan::Pack
