/*
 * Keeps the keys of one description file end to end in a single string and finds their placements
 * by binary search. Add takes keys in any order; Seal sorts them and drops duplicates, and Find
 * and at depend on that order.
 */
#include "shell/core/AssetDescribeItems.h"

#include <algorithm>
#include <stdexcept>

namespace Vestan::Core {

void AssetDescribeItems::Add(std::string_view key, Placement placement) {
  // Taken before the append, so it marks where this key will start: after "ab" and "cde" the next
  // offset is 5.
  entries_.push_back({static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), placement});
  keys_.append(key);
}

void AssetDescribeItems::Seal() {
  // Stable, so among equal keys the one added last is last; it is the one kept.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
  std::vector<Entry> kept;
  kept.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (i + 1 == entries_.size() || KeyOf(entries_[i]) != KeyOf(entries_[i + 1])) kept.push_back(entries_[i]);
  // The bytes of dropped duplicates stay in keys_, since the kept offsets count from its start.
  entries_ = std::move(kept);
  keys_.shrink_to_fit();
}

const AssetDescribeItems::Placement* AssetDescribeItems::Find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [this](const Entry& e, std::string_view k) { return KeyOf(e) < k; });
  return it != entries_.end() && KeyOf(*it) == key ? &it->placement : nullptr;
}

AssetDescribeItems::Placement AssetDescribeItems::at(std::string_view key) const {
  const Placement* found = Find(key);
  if (!found) throw std::out_of_range("no description entry for " + std::string(key));
  return *found;
}

std::string_view AssetDescribeItems::KeyAt(size_t i) const { return KeyOf(entries_[i]); }

}  // namespace Vestan::Core
