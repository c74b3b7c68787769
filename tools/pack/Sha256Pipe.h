#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

// Digests blocks on a thread of its own while the writer fills the next ones: the digest is the
// slow part of writing a pack, so its thread does nothing else. A few blocks serve any length.
// The first megabyte is digested on the writer's thread as it is pushed: a small pack is done
// before a thread would have started.
class Sha256Pipe {
 public:
  // Small blocks: the digest starts on one as soon as it is filled, and the ring stays in the cache.
  static constexpr size_t kBlockSize = size_t{128} << 10;
  static constexpr size_t kBlocks = 16;
  static constexpr uint64_t kOwnThreadAfter = uint64_t{1} << 20;

  // The digest is not touched elsewhere until Finish.
  explicit Sha256Pipe(Sha256& digest);
  ~Sha256Pipe();
  Sha256Pipe(const Sha256Pipe&) = delete;
  Sha256Pipe& operator=(const Sha256Pipe&) = delete;

  // A block of kBlockSize bytes to fill, waiting while none is free; the writer's until Push.
  char* Take();
  // Hands the block from Take over to the digest, its first `length` bytes.
  void Push(size_t length);
  // Digests bytes the caller keeps: at once before the thread starts, else copied into blocks.
  void Add(std::string_view bytes);
  // Waits until everything pushed is in the digest.
  void Finish();

  // A second digest that the blocks pushed from now on also go into (none: no second), taken on
  // a thread of its own from the same blocks, so it costs the writer nothing. Change it only
  // between blocks. FinishSecond waits until every block pushed so far is in it.
  void SetSecond(Sha256* second) { second_ = second; }
  void FinishSecond();

 private:
  // One reader of the blocks: 0 the digest, 1 the second digests.
  void DigestPushed(int reader);
  // Digests on the writer's thread, and starts the digest's own once kOwnThreadAfter is passed.
  void DigestHere(std::string_view bytes);
  // Blocks not yet free: the slower reader's.
  size_t BlocksFull() const { return static_cast<size_t>(blocksPushed_ - std::min(blocksDone_[0], blocksDone_[1])); }
  char* BlockAt(uint64_t n) const { return blocks_.get() + (n % kBlocks) * kBlockSize; }
  bool Threaded() const { return digester_.joinable(); }

  Sha256& digest_;
  std::unique_ptr<char[]> first_;   // the one block used before the thread starts
  std::unique_ptr<char[]> blocks_;  // then block n is at n % kBlocks
  std::array<size_t, kBlocks> lengths_{};
  std::array<Sha256*, kBlocks> seconds_{};  // the second digest of each block, none for none
  Sha256* second_ = nullptr;
  std::mutex mutex_;
  std::condition_variable blockFreed_;  // half the blocks are free, or all is digested
  std::condition_variable blockFull_;
  uint64_t blocksPushed_ = 0;
  std::array<uint64_t, 2> blocksDone_{};  // by reader
  bool writerWaits_ = false;
  bool closing_ = false;
  uint64_t bytesPushed_ = 0;
  std::thread digester_;  // started once kOwnThreadAfter bytes are pushed
  std::thread seconder_;  // with it, for the second digests
};

}  // namespace Vestan::Pack
