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
  };

  // Adds an entry; a key added again replaces the earlier entry (after Seal).
  void Add(std::string_view key, Placement placement);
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

 private:
  struct Entry {
    uint32_t keyOffset;
    uint32_t keyLength;
    Placement placement;
  };
  std::string_view KeyOf(const Entry& e) const { return std::string_view(keys_).substr(e.keyOffset, e.keyLength); }

  std::string keys_;
  std::vector<Entry> entries_;
};

}  // namespace Vestan::Core
