#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vestan::Core {

// The entries of one description file by bundle key, packed for a start-up that indexes many
// thousands of keys: all key bytes in one string, fixed-size entries sorted by key. Keys views
// (KeyAt) stay valid for the life of this object.
class AssetDescribeItems {
 public:
  // Where one bundle lies in its pack (see AssetDescribeItem).
  struct Placement {
    int32_t off = 0;
    int32_t len = 0;
    int32_t digest = -1;  // index of the bundle's SHA-256 (DigestHex), -1 when the entry has none
  };

  // Adds an entry, with the bundle's SHA-256 as 64 hex digits when it has one (any other text
  // counts as none); a key added again replaces the earlier entry (after Seal).
  void Add(std::string_view key, Placement placement, std::string_view sha256Hex = {});
  // Sorts the entries for lookups; call once after the last Add.
  void Seal();

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(std::string_view key) const { return Find(key) != nullptr; }
  // Throws std::out_of_range for a key that is not there.
  Placement at(std::string_view key) const;
  const Placement* Find(std::string_view key) const;
  std::string_view KeyAt(size_t i) const;
  Placement PlacementAt(size_t i) const { return entries_[i].placement; }
  // The SHA-256 of a placement as 64 lower-case hex digits; empty when it has none.
  std::string DigestHex(const Placement& placement) const;
  // How many entries were added with a digest (the bound of Placement::digest).
  size_t DigestCount() const { return digests_.size() / kDigestSize; }

 private:
  struct Entry {
    uint32_t keyOffset;
    uint32_t keyLength;
    Placement placement;
  };
  std::string_view KeyOf(const Entry& e) const { return std::string_view(keys_).substr(e.keyOffset, e.keyLength); }

  static constexpr size_t kDigestSize = 32;

  std::string keys_;
  std::vector<Entry> entries_;
  std::string digests_;  // 32 raw bytes per digest, in the order they were added
};

}  // namespace Vestan::Core
