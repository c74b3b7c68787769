#include "engine/core/MemoryCharge.h"

#include <utility>

namespace Engine {

MemoryCharge::MemoryCharge(MemoryCharge&& other) noexcept
    : account_(std::move(other.account_)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
  if (this != &other) {
    Reset();
    account_ = std::move(other.account_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void MemoryCharge::Resize(size_t bytes, const std::string& what) {
  if (!account_) return;
  if (bytes > bytes_)
    account_->Take(bytes - bytes_, what);
  else
    account_->Return(bytes_ - bytes);
  bytes_ = bytes;
}

}  // namespace Engine
