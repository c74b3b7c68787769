/*
 * Claims an app home for this process by holding an flock on an open descriptor of its lock file.
 * Acquire makes the folder, opens the file and retries the lock until it succeeds or the wait runs
 * out. The descriptor stands for the lock: a move passes it on and leaves -1 behind, and the
 * destructor closes whatever is still held.
 */
#include "engine/platform/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Engine {

HomeLock HomeLock::Acquire(const std::filesystem::path& home, double waitSeconds) {
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (ec || !std::filesystem::is_directory(home))
    throw IOError(Log::Format("cannot make the app home {0}: {1}", home.string(), ec ? ec.message() : "not a folder"));
  const auto path = home / kFileName;
  // Not handed to programs this one starts: they would hold the lock after it is let go.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    throw IOError(Log::Format("cannot open the lock {0} of the app home: {1}", path.string(), std::strerror(errno)));
  // Owns the descriptor from here on, so each throw below closes it.
  HomeLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  bool told = false;
  // A blocking flock has no time limit, so it is tried without blocking, every 50 ms. The try
  // comes before the deadline check, so a wait of 0 still makes one attempt.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK)
      throw IOError(Log::Format("cannot lock the app home {0}: {1}", home.string(), std::strerror(errno)));
    if (std::chrono::steady_clock::now() >= deadline)
      throw IOError(
          Log::Format("the app home {0} is in use by another process: its lock {1} was not let go within {2} s",
                      home.string(), path.string(), waitSeconds));
    if (!told) {
      Log::InfoFormat("The app home {0} is in use by another process; waiting up to {1} s for it", home.string(),
                      waitSeconds);
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lock;
}

HomeLock::HomeLock(HomeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
  if (this != &other) {
    // Lets go of the lock held so far before taking over the other's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HomeLock::~HomeLock() {
  // Closing the file lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace Engine
