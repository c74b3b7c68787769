/*
 * Reads byte ranges of a regular file through one POSIX descriptor. Open checks the file before
 * the private constructor takes the descriptor, which the destructor closes. ReadAt passes its own
 * offset to each read, so no file position carries over between calls.
 */
#include "engine/assets/BundleFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
uint64_t& Counter() {
  static uint64_t bytes = 0;
  // A static local is set up once, so the reset is registered on the first use of the counter.
  static bool registered = ResetRegistry::Add("BundleFile", [] { bytes = 0; });
  (void)registered;
  return bytes;
}
}  // namespace

std::unique_ptr<BundleFile> BundleFile::Open(const std::filesystem::path& path, std::string& error, Links links) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    error = errno == ELOOP && links == Links::Refuse ? std::string("it is a symbolic link")
                                                     : Log::Format("cannot open the file ({0})", std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  // Asking the descriptor rather than the path means the type and size belong to the file that was
  // opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "cannot read the file's size";
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<BundleFile>(new BundleFile(path, fd, static_cast<uint64_t>(st.st_size)));
}

BundleFile::BundleFile(std::filesystem::path path, int fd, uint64_t size)
    : path_(std::move(path)), fd_(fd), size_(size) {}

BundleFile::~BundleFile() { ::close(fd_); }

bool BundleFile::ReadAt(uint64_t offset, void* out, size_t count, std::string& error) {
  auto* dst = static_cast<char*>(out);
  size_t done = 0;
  while (done < count) {
    // A read may return less than asked: 100 bytes wanted at 40 with 60 delivered goes on at byte
    // 100 for the other 40.
    ssize_t n = ::pread(fd_, dst + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Log::Format("read failed at byte {0} ({1})", offset + done, std::strerror(errno));
      return false;
    }
    if (n == 0) {
      error = Log::Format("the file ends at byte {0}, {1} bytes short", offset + done, count - done);
      return false;
    }
    done += static_cast<size_t>(n);
    Counter() += static_cast<uint64_t>(n);
  }
  return true;
}

uint64_t BundleFile::BytesRead() { return Counter(); }

void BundleFile::ResetBytesRead() { Counter() = 0; }

}  // namespace Engine
