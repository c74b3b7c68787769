#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Vestan::Pack {

// SHA-256 of a file that is being written, taken on a thread of its own that reads back each
// stretch as soon as the writer says it is there: the digest runs beside the writing instead of
// after it, covers exactly the bytes in the file, and needs one block of memory for any length.
class Sha256Pipe {
 public:
  // fd: the file being written, opened for reading too; it must stay open until Finish.
  explicit Sha256Pipe(int fd);
  ~Sha256Pipe();
  Sha256Pipe(const Sha256Pipe&) = delete;
  Sha256Pipe& operator=(const Sha256Pipe&) = delete;

  // The file's first `end` bytes are written.
  void Advance(uint64_t end);
  // Waits until everything advanced is digested; the digest as 64 lower-case hex digits.
  // Throws IOError when the file could not be read back.
  std::string Finish();

 private:
  void Run();

  struct Context;
  std::unique_ptr<Context> context_;
  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t end_ = 0;
  uint64_t done_ = 0;
  std::string error_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace Vestan::Pack
