#include "engine/net/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Engine {

namespace {

// Dirty pages start towards the device every few blocks, so the flush before a file is named
// waits for the last few only.
constexpr uint64_t kWriteBackBytes = uint64_t{8} << 20;

constexpr const char* kShrank = "it is shorter than before";

}  // namespace

FileWriter::FileWriter(int fd, std::string path, uint64_t kept, Hook hook)
    : fd_(fd), path_(std::move(path)), kept_(kept), hook_(std::move(hook)), replayed_(kept_ == 0 || !hook_) {
  try {
    writer_ = std::thread(&FileWriter::WriteAll, this);
    if (hook_) observer_ = std::thread(&FileWriter::ObserveAll, this);
  } catch (...) {
    // The caller keeps the file.
    Stop(false);
    throw;
  }
}

FileWriter::~FileWriter() {
  if (finished_) return;
  Stop(false);
  ::close(fd_);
}

void FileWriter::Write(const uint8_t* data, size_t size) {
  while (size > 0 && !Failed()) {
    if (!filling_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] {
        const Progress& p = progress_;
        return p.handed < std::min(p.written, hook_ ? p.observed : p.written) + kBlocks || Failed();
      });
      if (Failed()) return;
      filling_ = true;
      // Both threads are done with what the slot held.
      slots_[progress_.handed % kBlocks].clear();
    }
    auto& block = slots_[progress_.handed % kBlocks];
    if (block.capacity() < kBlockBytes) block.reserve(kBlockBytes);
    size_t n = std::min(size, kBlockBytes - block.size());
    block.insert(block.end(), data, data + n);
    data += n;
    size -= n;
    if (block.size() == kBlockBytes) Hand();
  }
}

std::string FileWriter::Finish() {
  if (!finished_) {
    finished_ = true;
    if (filling_) Hand();
    Stop(true);
    if (::close(fd_) != 0 && !Failed()) Fail("cannot write " + path_ + ": " + std::strerror(errno));
  }
  // The threads have ended: nothing else touches the error.
  return error_;
}

void FileWriter::Hand() {
  filling_ = false;
  {
    std::lock_guard lock(mutex_);
    ++progress_.handed;
  }
  changed_.notify_all();
}

void FileWriter::Stop(bool drain) {
  {
    std::lock_guard lock(mutex_);
    (drain ? closing_ : stopping_) = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (observer_.joinable()) observer_.join();
}

bool FileWriter::NextBlock(uint64_t done) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done < progress_.handed || closing_ || stopping_ || Failed(); });
  return done < progress_.handed && !stopping_ && !Failed();
}

void FileWriter::Done(uint64_t Progress::*counter) {
  {
    std::lock_guard lock(mutex_);
    ++(progress_.*counter);
  }
  changed_.notify_all();
}

bool FileWriter::WaitForReplay() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return replayed_ || stopping_ || Failed(); });
  return replayed_ && !stopping_ && !Failed();
}

void FileWriter::WriteAll() {
  // A file continued from a position below `kept` (it shrank meanwhile) would have body bytes
  // where the read-back still reads: the read-back goes first.
  if (!WaitForReplay()) return;
  // Only this thread changes `written`: reading it unlocked here is safe.
  while (NextBlock(progress_.written)) {
    bool ok = WriteBlock(slots_[progress_.written % kBlocks]);
    Done(&Progress::written);
    if (!ok) return;
  }
}

void FileWriter::ObserveAll() {
  if (!replayed_) {
    Replay();
    {
      std::lock_guard lock(mutex_);
      replayed_ = true;
    }
    changed_.notify_all();
  }
  // Only this thread changes `observed`; the writer may read the same block meanwhile.
  while (NextBlock(progress_.observed)) {
    const auto& block = slots_[progress_.observed % kBlocks];
    hook_(block.data(), block.size());
    Done(&Progress::observed);
  }
}

void FileWriter::Replay() {
  // The hook must see the whole file: first what an earlier answer left in it. A file that
  // shrank fails before any of it reaches the hook.
  struct stat held {};
  bool statted = ::fstat(fd_, &held) == 0;
  if (!statted || static_cast<uint64_t>(held.st_size) < kept_) {
    Fail("cannot read " + path_ + ": " + (statted ? kShrank : std::strerror(errno)));
    return;
  }
  std::vector<uint8_t> block(std::min<uint64_t>(kept_, kBlockBytes));
  for (uint64_t at = 0; at < kept_;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(kept_ - at, block.size()));
    ssize_t got = ::pread(fd_, block.data(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Fail("cannot read " + path_ + ": " + (got < 0 ? std::strerror(errno) : kShrank));
      return;
    }
    hook_(block.data(), static_cast<size_t>(got));
    at += static_cast<uint64_t>(got);
  }
}

bool FileWriter::WriteBlock(const std::vector<uint8_t>& block) {
  for (size_t at = 0; at < block.size();) {
    ssize_t done = ::write(fd_, block.data() + at, block.size() - at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      Fail("cannot write " + path_ + ": " + std::strerror(done < 0 ? errno : EIO));
      return false;
    }
    at += static_cast<size_t>(done);
  }
  writtenBytes_ += block.size();
  StartWriteBack();
  return true;
}

void FileWriter::StartWriteBack() {
#ifdef __linux__
  if (writtenBytes_ - writtenBack_ < kWriteBackBytes) return;
  writtenBack_ = writtenBytes_;
  // Only a head start for the flush that follows; that flush reports the device's errors.
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void FileWriter::Fail(std::string error) {
  {
    std::lock_guard lock(mutex_);
    if (failed_.load(std::memory_order_relaxed)) return;
    error_ = std::move(error);
    failed_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
}

}  // namespace Engine
