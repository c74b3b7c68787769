#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

// Writes a body into a file on a thread of its own, in large blocks, so the frame loop never
// waits for the device and the device sees few large writes instead of many small ones. A hook
// may see the file's bytes in order on a second thread, beside the writing (a digest that hides
// behind the transfer). The blocks in flight are few: when all of them wait, Write waits too.
// The hook reads back what the file already holds before the writer's first write, so a write
// never lands among the bytes it still has to read.
class FileWriter {
 public:
  using Hook = std::function<void(const uint8_t* data, size_t size)>;

  // Takes `fd` (once constructed), open for reading and writing at the position where the body
  // goes; `path` names the file in errors. The hook first sees the `kept` bytes the file already
  // holds (read back), then the body; a file holding fewer than `kept` bytes fails.
  FileWriter(int fd, std::string path, uint64_t kept, Hook hook);
  // Without Finish, whatever was not written yet is dropped; the file is closed either way.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Copies the bytes into the current block; a full block goes to the threads.
  void Write(const uint8_t* data, size_t size);
  // Writes what is left, lets the hook see it and closes the file. Returns the first error
  // (empty when every byte went); only the first call acts.
  std::string Finish();
  // True once a read or write failed: nothing after it is written, the body may stop early.
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }

  static constexpr size_t kBlockBytes = size_t{1} << 20;
  static constexpr size_t kBlocks = 4;

 private:
  // Block n lives in slot n % kBlocks. The caller fills block `handed` and may start it once
  // the threads are done with the block kBlocks before it.
  struct Progress {
    uint64_t handed = 0;    // blocks the caller gave
    uint64_t written = 0;   // blocks the writer thread is done with
    uint64_t observed = 0;  // blocks the hook's thread is done with
  };

  void WriteAll();
  void ObserveAll();
  void Replay();
  // Waits until the read-back is done; false when the writer is to end instead.
  bool WaitForReplay();
  // Waits until block `done` (the calling thread's count) is given; false when none will be.
  bool NextBlock(uint64_t done);
  void Done(uint64_t Progress::*counter);
  bool WriteBlock(const std::vector<uint8_t>& block);
  void StartWriteBack();
  void Hand();
  void Fail(std::string error);
  void Stop(bool drain);

  int fd_;
  std::string path_;
  uint64_t kept_;
  Hook hook_;
  std::array<std::vector<uint8_t>, kBlocks> slots_;
  bool filling_ = false;       // the caller's: it fills the slot of block `handed`
  uint64_t writtenBytes_ = 0;  // the writer thread's
  uint64_t writtenBack_ = 0;   // the writer thread's: bytes already sent towards the device

  std::mutex mutex_;
  std::condition_variable changed_;
  Progress progress_;
  bool closing_ = false;   // no more blocks come: finish those given, then end
  bool stopping_ = false;  // end at once
  bool replayed_;          // the hook has seen the kept bytes: the writer may start
  std::string error_;
  std::atomic<bool> failed_{false};
  bool finished_ = false;
  std::thread writer_;
  std::thread observer_;
};

}  // namespace Engine
