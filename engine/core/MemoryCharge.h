#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/MemoryAccount.h"

namespace Engine {

// The bytes one native object holds against a memory account, given back when the charge is
// resized down, reset or destroyed. A charge without an account counts nothing (the engine's own
// objects and content loads). Move only.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  explicit MemoryCharge(std::shared_ptr<MemoryAccount> account) : account_(std::move(account)) {}
  ~MemoryCharge() { Reset(); }
  MemoryCharge(MemoryCharge&& other) noexcept;
  MemoryCharge& operator=(MemoryCharge&& other) noexcept;
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;

  // A charge on the running script's account (MemoryAccount::Active), else one counting nothing.
  static MemoryCharge ForActiveScript() {
    const std::shared_ptr<MemoryAccount>* active = MemoryAccount::Active();
    return active ? MemoryCharge(*active) : MemoryCharge();
  }

  // Holds bytes from now on; MemoryLimitError (the charge unchanged) when the growth does not
  // fit. Call before allocating, so a refused size is never allocated.
  void Resize(size_t bytes, const std::string& what);
  // Gives everything back.
  void Reset() { Resize(0, {}); }
  // The part of the script's data a holder keeps that changes from `held` bytes to `bytes` (a
  // name, a text): counted on the running script's account, which a charge that counts nothing
  // yet takes on. MemoryLimitError before the holder copies anything when it does not fit.
  // While no native call of the script runs, the engine's own changes are not counted and never
  // refused; what shrinks is given back. Unlike Resize it never runs the account's reclaim step:
  // a change may come deep in the engine's work (a label's text in a language switch, an object
  // while a template is copied), where collecting would run the script's finalizers midway.
  void Change(size_t held, size_t bytes, const char* what) {
    // Most objects are the engine's own, made outside the script's calls: nothing to count.
    if (account_ || MemoryAccount::Active()) ChangeCounted(held, bytes, what);
  }

  bool Counts() const { return account_ != nullptr; }
  size_t Bytes() const { return bytes_; }

 private:
  void ChangeCounted(size_t held, size_t bytes, const char* what);
  void ResizeTo(size_t bytes, const std::string& what, bool reclaim);

  std::shared_ptr<MemoryAccount> account_;
  size_t bytes_ = 0;
};

}  // namespace Engine
