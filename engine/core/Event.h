#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace Engine {

// An ordered list of callbacks that the script can Add to and Remove from. Each callback may
// carry a key that finds it again (a script callback's key is its Lua function).
template <class... A>
class Event {
 public:
  using Callback = std::function<void(A...)>;

  void Add(Callback callback, const void* key = nullptr) {
    if (callback) entries_.push_back({std::move(callback), key});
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
  struct Entry {
    Callback callback;
    const void* key;
  };
  std::vector<Entry> entries_;
};

}  // namespace Engine
