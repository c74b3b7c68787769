#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

// Digests bytes that the kernel copies into a file, beside the copy instead of after it. One thread
// reads back each stretch as soon as the writer says it is there, another digests what was read:
// the digest is the slow part, so its thread does nothing else. It covers exactly the bytes in the
// file, and a few blocks of memory serve any length.
class Sha256Pipe {
 public:
  // Small blocks, so that one just read is still in the cache when it is digested.
  static constexpr size_t kBlockSize = size_t{128} << 10;
  static constexpr size_t kBlocks = 16;

  // fd: the file being written, opened for reading too; it must stay open until Finish. The
  // digest takes the file's bytes from offset `from` on, and is not touched elsewhere meanwhile.
  Sha256Pipe(int fd, uint64_t from, Sha256& digest);
  ~Sha256Pipe();
  Sha256Pipe(const Sha256Pipe&) = delete;
  Sha256Pipe& operator=(const Sha256Pipe&) = delete;

  // The file's first `end` bytes are written.
  void Advance(uint64_t end);
  // Waits until everything advanced is in the digest; throws IOError when the file could not be
  // read back.
  void Finish();

 private:
  void ReadBack();
  void DigestRead();
  size_t BlocksFull() const { return static_cast<size_t>(blocksRead_ - blocksDone_); }
  bool CanRead() const;

  int fd_;
  Sha256& digest_;
  std::unique_ptr<char[]> blocks_;  // block n of the file's stretch is at n % kBlocks
  std::array<size_t, kBlocks> lengths_{};
  std::mutex mutex_;
  std::condition_variable readable_;    // more is written, or half the blocks are free
  std::condition_variable digestible_;  // a block is full
  std::condition_variable progressed_;  // all is digested, or the read back failed
  uint64_t end_;
  uint64_t read_;  // where the next read starts
  uint64_t done_;  // how far the digest is
  uint64_t blocksRead_ = 0;
  uint64_t blocksDone_ = 0;
  bool refilling_ = false;  // the reader fills every free block before it waits again
  std::string error_;
  bool closing_ = false;
  std::thread reader_;
  std::thread digester_;
};

}  // namespace Vestan::Pack
