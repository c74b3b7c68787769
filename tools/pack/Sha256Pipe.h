#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vestan::Pack {

// SHA-256 of a stream of blocks, taken on a thread of its own so the digest runs beside the
// writing instead of after it. A few blocks circulate between the writer and the hashing thread,
// so the memory is the same for any length.
class Sha256Pipe {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 20;

  Sha256Pipe();
  ~Sha256Pipe();
  Sha256Pipe(const Sha256Pipe&) = delete;
  Sha256Pipe& operator=(const Sha256Pipe&) = delete;

  // An empty block of kBlockSize capacity to fill; waits while every block is being hashed.
  std::vector<char> TakeBlock();
  // Hands a filled block to the hashing thread; the block comes back through TakeBlock.
  void Digest(std::vector<char> block);
  // Waits for the blocks handed over and returns the digest as 64 lower-case hex digits.
  std::string Finish();

 private:
  void Run();

  struct Context;
  std::unique_ptr<Context> context_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> pending_;
  std::vector<std::vector<char>> free_;
  size_t blocks_ = 0;
  bool busy_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace Vestan::Pack
