#include "tools/pack/Sha256Pipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/Error.h"

namespace Vestan::Pack {

Sha256Pipe::Sha256Pipe(int fd, uint64_t from, Sha256& digest)
    : fd_(fd), digest_(digest), end_(from), done_(from), thread_([this] { Run(); }) {}

Sha256Pipe::~Sha256Pipe() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Sha256Pipe::Advance(uint64_t end) {
  {
    std::lock_guard lock(mutex_);
    end_ = std::max(end_, end);
  }
  changed_.notify_all();
}

void Sha256Pipe::Run() {
  constexpr size_t kBlockSize = size_t{1} << 20;
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || (done_ < end_ && error_.empty()); });
    if (closing_) return;
    uint64_t from = done_;
    size_t want = static_cast<size_t>(std::min<uint64_t>(end_ - from, kBlockSize));
    lock.unlock();
    ssize_t n = ::pread(fd_, block.get(), want, static_cast<off_t>(from));
    int code = errno;
    if (n > 0) digest_.Update(std::string_view(block.get(), static_cast<size_t>(n)));
    lock.lock();
    if (n < 0 && code == EINTR) continue;
    if (n <= 0) error_ = n < 0 ? std::strerror(code) : "the file is shorter than what was written";
    if (n > 0) done_ += static_cast<uint64_t>(n);
    changed_.notify_all();
  }
}

void Sha256Pipe::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ == end_ || !error_.empty(); });
  if (!error_.empty()) throw Engine::IOError("cannot read back the written file to digest it: " + error_);
}

}  // namespace Vestan::Pack
