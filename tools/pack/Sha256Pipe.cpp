#include "tools/pack/Sha256Pipe.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/Error.h"
#include "tools/pack/PackError.h"

namespace Vestan::Pack {

struct Sha256Pipe::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Pipe::Sha256Pipe(int fd) : context_(std::make_unique<Context>()), fd_(fd) {
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), EVP_sha256(), nullptr) != 1)
    throw PackError("cannot start a SHA-256 digest");
  thread_ = std::thread([this] { Run(); });
}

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
  std::vector<char> block(size_t{1} << 20);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || (done_ < end_ && error_.empty()); });
    if (closing_) return;
    uint64_t from = done_;
    size_t want = static_cast<size_t>(std::min<uint64_t>(end_ - from, block.size()));
    lock.unlock();
    ssize_t n = ::pread(fd_, block.data(), want, static_cast<off_t>(from));
    int code = errno;
    if (n > 0) EVP_DigestUpdate(context_->ctx.get(), block.data(), static_cast<size_t>(n));
    lock.lock();
    if (n < 0 && code == EINTR) continue;
    if (n <= 0) error_ = n < 0 ? std::strerror(code) : "the file is shorter than what was written";
    if (n > 0) done_ += static_cast<uint64_t>(n);
    changed_.notify_all();
  }
}

std::string Sha256Pipe::Finish() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ == end_ || !error_.empty(); });
    if (!error_.empty()) throw Engine::IOError("cannot read back the written file to digest it: " + error_);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace Vestan::Pack
