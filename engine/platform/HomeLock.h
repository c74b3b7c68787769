#pragma once

#include <filesystem>

namespace Engine {

// One process at a time on an app home: an exclusive lock (flock) on "<home>/home.lock", held
// while this lives and let go when it goes or the process ends. Two starts on one home would
// otherwise write its preferences, device identifier and downloads over each other.
class HomeLock {
 public:
  static constexpr const char* kFileName = "home.lock";
  static constexpr double kDefaultWaitSeconds = 10;

  // Makes the home when missing and takes its lock, waiting up to waitSeconds for another
  // process to let it go; throws IOError naming the home when it cannot.
  static HomeLock Acquire(const std::filesystem::path& home, double waitSeconds);

  HomeLock(HomeLock&& other) noexcept;
  HomeLock& operator=(HomeLock&& other) noexcept;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;
  ~HomeLock();

 private:
  explicit HomeLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace Engine
