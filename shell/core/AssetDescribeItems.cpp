/*
 * Stores the bundle entries of one pack compactly and finds them by binary search. Add appends key
 * bytes, raw digests and fixed-size entries to three growing buffers; Seal sorts the entries and
 * removes duplicates, and lookups are only right after it. Entries refer to keys and digests by
 * position, because growing or shrinking a buffer can move its bytes.
 */
#include "shell/core/AssetDescribeItems.h"

#include <algorithm>
#include <stdexcept>

namespace Vestan::Core {

namespace {
// Upper-case digits give -1, so Add treats a digest containing them as none.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

void AssetDescribeItems::Add(std::string_view key, Placement placement, std::string_view sha256Hex) {
  placement.digest = -1;
  if (sha256Hex.size() == 2 * kDigestSize) {
    std::string raw(kDigestSize, '\0');
    bool valid = true;
    for (size_t i = 0; i < kDigestSize && valid; ++i) {
      int high = HexValue(sha256Hex[2 * i]), low = HexValue(sha256Hex[2 * i + 1]);
      valid = high >= 0 && low >= 0;
      // Two digits make one byte: "a3" gives 10 * 16 + 3 = 163. After an invalid pair the loop
      // stops and raw is discarded.
      raw[i] = static_cast<char>(high * 16 + low);
    }
    if (valid) {
      // The count before the append is the new digest's index, so these two statements must keep
      // their order.
      placement.digest = static_cast<int32_t>(DigestCount());
      digests_.append(raw);
    }
  }
  // Likewise, the key's offset is the buffer size before its bytes are appended.
  entries_.push_back({static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), placement});
  keys_.append(key);
}

void AssetDescribeItems::Seal() {
  // Stable, so among equal keys the one added last is last; it is the one kept.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
  // Keeps the last entry of each run of equal keys. Key bytes and digests of dropped entries stay
  // in their buffers, so the remaining positions hold and DigestCount may exceed size.
  std::vector<Entry> kept;
  kept.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (i + 1 == entries_.size() || KeyOf(entries_[i]) != KeyOf(entries_[i + 1])) kept.push_back(entries_[i]);
  entries_ = std::move(kept);
  keys_.shrink_to_fit();
  digests_.shrink_to_fit();
}

const AssetDescribeItems::Placement* AssetDescribeItems::Find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [this](const Entry& e, std::string_view k) { return KeyOf(e) < k; });
  // lower_bound gives the first key not less than the one sought, which may be a different key.
  return it != entries_.end() && KeyOf(*it) == key ? &it->placement : nullptr;
}

AssetDescribeItems::Placement AssetDescribeItems::at(std::string_view key) const {
  const Placement* found = Find(key);
  if (!found) throw std::out_of_range("no description entry for " + std::string(key));
  return *found;
}

std::string AssetDescribeItems::DigestHex(const Placement& placement) const {
  if (placement.digest < 0 || static_cast<size_t>(placement.digest) >= DigestCount()) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * kDigestSize);
  for (size_t i = 0; i < kDigestSize; ++i) {
    // Digest 2 begins at byte 64. The unsigned type keeps bytes above 127 from becoming negative
    // table indexes.
    auto byte = static_cast<unsigned char>(digests_[static_cast<size_t>(placement.digest) * kDigestSize + i]);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

std::string_view AssetDescribeItems::KeyAt(size_t i) const { return KeyOf(entries_[i]); }

}  // namespace Vestan::Core
