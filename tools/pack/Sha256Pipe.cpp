#include "tools/pack/Sha256Pipe.h"

#include <openssl/evp.h>

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

namespace {
constexpr size_t kMaxBlocks = 4;
}

struct Sha256Pipe::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Pipe::Sha256Pipe() : context_(std::make_unique<Context>()) {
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

std::vector<char> Sha256Pipe::TakeBlock() {
  std::unique_lock lock(mutex_);
  if (free_.empty() && blocks_ < kMaxBlocks) {
    ++blocks_;
    std::vector<char> block;
    block.reserve(kBlockSize);
    return block;
  }
  changed_.wait(lock, [this] { return !free_.empty(); });
  std::vector<char> block = std::move(free_.back());
  free_.pop_back();
  block.clear();
  return block;
}

void Sha256Pipe::Digest(std::vector<char> block) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(block));
  }
  changed_.notify_all();
}

void Sha256Pipe::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !pending_.empty(); });
    if (pending_.empty()) return;
    std::vector<char> block = std::move(pending_.front());
    pending_.pop_front();
    busy_ = true;
    lock.unlock();
    EVP_DigestUpdate(context_->ctx.get(), block.data(), block.size());
    lock.lock();
    busy_ = false;
    free_.push_back(std::move(block));
    changed_.notify_all();
  }
}

std::string Sha256Pipe::Finish() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !busy_; });
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx.get(), digest, &length);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

}  // namespace Vestan::Pack
