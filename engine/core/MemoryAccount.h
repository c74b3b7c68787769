#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Error.h"

namespace Engine {

// Native memory asked for on behalf of the script (texture pixels, render targets) that does not
// fit under its cap.
class MemoryLimitError : public Error {
 public:
  using Error::Error;
};

// The bytes one script domain holds against its cap: the Lua allocator's blocks and the native
// buffers made at the script's request, so neither can grow past the cap by way of the other.
// Shared by the domain's budget and every charge (MemoryCharge), which may outlive the domain.
// Main thread only. A limit of 0 means none.
class MemoryAccount {
 public:
  void SetLimit(size_t bytes) { limit_ = bytes; }
  size_t Limit() const { return limit_; }
  size_t InUse() const { return inUse_; }

  // Takes the bytes when they fit under the cap; false (nothing taken) when they do not.
  bool TryTake(size_t bytes) { return TryTakeUnder(limit_, bytes); }
  // TryTake with the cap counted twice: for Lua's blocks while native code runs for the script,
  // whose memory error must not jump over C++ frames (see ScriptBudget::NativeCall).
  bool TryOverdraw(size_t bytes) { return TryTakeUnder(2 * limit_, bytes); }
  void Return(size_t bytes) { inUse_ -= bytes; }

  // TryTake, or MemoryLimitError naming what the bytes were for ("a 64 x 64 texture"). Before it
  // refuses, the reclaim step (when set and asked for) runs once and the bytes are tried again.
  void Take(size_t bytes, const std::string& what, bool reclaim = true);
  // What frees the memory the script no longer reaches (its garbage, the pictures it dropped),
  // which otherwise waits for the next sweep. Not run for the Lua allocator's own blocks.
  void SetReclaim(std::function<void()> reclaim) { reclaim_ = std::move(reclaim); }

  // The account of the script whose native function runs on this thread: what the engine makes
  // or keeps at its request then (objects, names, texts, timers, request bodies) counts against
  // it. None while the engine works on its own. ScriptBudget sets it around each native call.
  static const std::shared_ptr<MemoryAccount>* Active() { return active_; }
  // Returns the one it replaces, for the caller to put back.
  static const std::shared_ptr<MemoryAccount>* SetActive(const std::shared_ptr<MemoryAccount>* account) {
    return std::exchange(active_, account);
  }

 private:
  static inline thread_local const std::shared_ptr<MemoryAccount>* active_ = nullptr;

  bool TryTakeUnder(size_t ceiling, size_t bytes) {
    if (limit_ && (inUse_ >= ceiling || bytes > ceiling - inUse_)) return false;
    inUse_ += bytes;
    return true;
  }

  size_t limit_ = 0;
  size_t inUse_ = 0;
  std::function<void()> reclaim_;
  bool reclaiming_ = false;  // what the reclaim frees may ask for memory itself: it runs once
};

}  // namespace Engine
