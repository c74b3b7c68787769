#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

// Digests bytes that the kernel copies into a file, on a thread of its own that reads back each
// stretch as soon as the writer says it is there: the digest runs beside the copy instead of
// after it, covers exactly the bytes in the file, and needs one block of memory for any length.
class Sha256Pipe {
 public:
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
  void Run();

  int fd_;
  Sha256& digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t end_;
  uint64_t done_;
  std::string error_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace Vestan::Pack
