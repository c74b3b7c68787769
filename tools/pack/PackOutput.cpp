#include "tools/pack/PackOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Error.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;

PackOutput::PackOutput(const std::vector<fs::path>& files) {
  for (const auto& path : files) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      int code = errno;
      CloseAll();
      throw Engine::IOError(path.string() + ": cannot write the file: " + std::strerror(code));
    }
    files_.push_back({path, fd});
  }
  block_ = digest_.TakeBlock();
}

PackOutput::~PackOutput() { CloseAll(); }

void PackOutput::CloseAll() {
  for (auto& f : files_)
    if (f.fd >= 0) ::close(f.fd), f.fd = -1;
}

std::streamsize PackOutput::xsputn(const char* bytes, std::streamsize count) {
  auto left = static_cast<size_t>(count);
  while (left > 0) {
    size_t room = Sha256Pipe::kBlockSize - block_.size();
    size_t take = std::min(room, left);
    block_.insert(block_.end(), bytes, bytes + take);
    bytes += take;
    left -= take;
    if (block_.size() == Sha256Pipe::kBlockSize) WriteBlock();
  }
  written_ += static_cast<uint64_t>(count);
  return count;
}

PackOutput::int_type PackOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

void PackOutput::WriteBlock() {
  for (const auto& f : files_) {
    size_t done = 0;
    while (done < block_.size()) {
      ssize_t n = ::write(f.fd, block_.data() + done, block_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Engine::IOError(f.path.string() + ": cannot write the file: " + std::strerror(errno));
      done += static_cast<size_t>(n);
    }
  }
  digest_.Digest(std::move(block_));
  block_ = digest_.TakeBlock();
}

std::string PackOutput::Finish() {
  if (!block_.empty()) WriteBlock();
  for (auto& f : files_) {
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) throw Engine::IOError(f.path.string() + ": cannot write the file: " + std::strerror(errno));
  }
  return digest_.Finish();
}

}  // namespace Vestan::Pack
