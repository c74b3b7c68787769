/*
 * Wraps a file descriptor for reading front to back; a failed open leaves it negative, which shows
 * through IsOpen or an empty Size instead of an exception.
 */
#include "tools/pack/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Vestan::Pack {

SourceFile::SourceFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> SourceFile::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

std::optional<size_t> SourceFile::Read(char* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, into + done, count - done);
    // A signal interrupted the call before any byte arrived, so it is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // End of file: the count returned is then smaller than asked.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace Vestan::Pack
