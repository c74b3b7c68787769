/*
 * Keeps bytes_ equal to what the charge holds on its account, taking or returning only the
 * difference when that changes.
 */
#include "engine/core/MemoryCharge.h"

#include <algorithm>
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
  if (account_) ResizeTo(bytes, what, true);
}

void MemoryCharge::ResizeTo(size_t bytes, const std::string& what, bool reclaim) {
  if (bytes > bytes_)
    account_->Take(bytes - bytes_, what, reclaim);
  else
    account_->Return(bytes_ - bytes);
  // Set last: when Take throws, bytes_ still states what is held.
  bytes_ = bytes;
}

void MemoryCharge::ChangeCounted(size_t held, size_t bytes, const char* what) {
  const std::shared_ptr<MemoryAccount>* active = MemoryAccount::Active();
  if (!account_) {
    if (!active) return;
    account_ = *active;
  }
  // With bytes_ 320, a name growing from 5 to 12 gives 327. The min covers held bytes that were
  // not counted, which would otherwise wrap the subtraction below zero.
  size_t target = bytes_ - std::min(held, bytes_) + bytes;
  // Outside the script's calls only what is given back counts: the engine is never refused.
  if (!active) target = std::min(target, bytes_);
  ResizeTo(target, what, false);
}

}  // namespace Engine
