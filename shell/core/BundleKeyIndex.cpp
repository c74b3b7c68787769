#include "shell/core/BundleKeyIndex.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace Vestan::Core {

namespace {
uint32_t HashOf(std::string_view key) {
  // Folds the upper half into the lower, so both influence the slot.
  uint64_t h = std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}
}  // namespace

size_t BundleKeyIndex::Probe(std::string_view key, uint32_t hash) const {
  // Needs a non-empty table. With 1024 slots the mask is 1023, so hash 1027 starts at slot 3.
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.describe == kEmpty) return i;
    if (s.hash == hash && describes_[s.describe]->items.KeyAt(s.item) == key) return i;
  }
}

void BundleKeyIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.describe == kEmpty) continue;
    size_t i = s.hash & mask;
    while (slots_[i].describe != kEmpty) i = (i + 1) & mask;
    // Keys in the old table are distinct, so the stored hash is enough and no key is compared.
    slots_[i] = s;
  }
}

void BundleKeyIndex::Put(const std::shared_ptr<AssetDescribe>& describe) {
  auto index = static_cast<uint32_t>(describes_.size());
  describes_.push_back(describe);
  const AssetDescribeItems& items = describe->items;
  if (slots_.empty()) Grow();
  // At hundreds of thousands of keys nearly every slot a key lands on is a cache miss: the slot
  // of the key a few places ahead is fetched while this one is placed, so the misses overlap.
  constexpr size_t kAhead = 8;
  uint32_t hashes[kAhead];
  auto lookAhead = [&](size_t i) {
    if (i >= items.size()) return;
    hashes[i % kAhead] = HashOf(items.KeyAt(i));
    __builtin_prefetch(&slots_[hashes[i % kAhead] & (slots_.size() - 1)]);
  };
  for (size_t i = 0; i < kAhead; ++i) lookAhead(i);
  for (size_t i = 0; i < items.size(); ++i) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::string_view key = items.KeyAt(i);
    uint32_t hash = hashes[i % kAhead];
    lookAhead(i + kAhead);
    Slot& slot = slots_[Probe(key, hash)];
    if (slot.describe == kEmpty) ++count_;
    slot = {hash, index, static_cast<uint32_t>(i)};
  }
}

const std::shared_ptr<AssetDescribe>* BundleKeyIndex::Find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[Probe(key, HashOf(key))];
  return slot.describe == kEmpty ? nullptr : &describes_[slot.describe];
}

const std::shared_ptr<AssetDescribe>& BundleKeyIndex::at(std::string_view key) const {
  const auto* found = Find(key);
  if (!found) throw std::out_of_range("no pack serves " + std::string(key));
  return *found;
}

}  // namespace Vestan::Core
