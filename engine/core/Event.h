#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/MemoryCharge.h"

namespace Engine {

// An ordered list of callbacks that the script can Add to and Remove from. Each callback may
// carry a key that finds it again (a script callback's key is its Lua function).
template <class... A>
class Event {
 public:
  using Callback = std::function<void(A...)>;

  // One added while a script's native call runs counts against the script's memory cap.
  void Add(Callback callback, const void* key = nullptr) {
    if (!callback) return;
    MemoryCharge charge;
    charge.Change(0, kEntryBytes, "an event callback");
    entries_.push_back({std::move(callback), key, std::move(charge)});
  }
  // Removes the callback added last with this key; false when none has it.
  bool Remove(const void* key) {
    auto it = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) { return e.key == key; });
    if (it == entries_.rend()) return false;
    entries_.erase(std::next(it).base());
    return true;
  }
  void Clear() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }
  bool IsEmpty() const { return entries_.empty(); }

  // The callbacks as they are now: raising from this copy lets callbacks add or remove others.
  std::vector<Callback> Callbacks() const {
    std::vector<Callback> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.callback);
    return out;
  }
  // Calls every callback in order; an error stops the raise and reaches the caller.
  void Invoke(A... args) const {
    for (const auto& callback : Callbacks()) callback(args...);
  }

 private:
  // An entry and the callback's own state, about.
  static constexpr size_t kEntryBytes = 128;
  struct Entry {
    Callback callback;
    const void* key;
    MemoryCharge charge;
  };
  std::vector<Entry> entries_;
};

}  // namespace Engine
