#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

// What was built for the few cameras or canvases drawn most recently, by their instance ids
// (never reused); the least recently drawn one makes room for a new one.
template <class Kept, size_t kCapacity>
class RecentlyDrawn {
 public:
  Kept& For(int32_t id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == id) {
        auto at = entries_.begin() + static_cast<std::ptrdiff_t>(i);
        std::rotate(entries_.begin(), at, at + 1);
        return *entries_.front().second;
      }
    if (entries_.size() == kCapacity) entries_.pop_back();
    entries_.insert(entries_.begin(), {id, std::make_unique<Kept>()});
    return *entries_.front().second;
  }

 private:
  std::vector<std::pair<int32_t, std::unique_ptr<Kept>>> entries_;
};

}  // namespace Engine
