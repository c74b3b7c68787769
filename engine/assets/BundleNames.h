#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// An ordered list of bundle names, read-only once made: every name in one block of text, and a
// flat open-addressed table that finds a name's first position. A manifest and the content
// store share one, so each name is held once, in a few bytes beyond its own.
class BundleNames {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  BundleNames() = default;
  // Name i is text[ends[i - 1], ends[i]) (from 0 for the first); ends never decrease and the
  // last is at most text.size(), which is below npos.
  BundleNames(std::string text, std::vector<uint32_t> ends);

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const;
  // The position of the first name equal to name, or npos.
  uint32_t Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != npos; }
  std::vector<std::string> ToVector() const;

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = npos;  // npos: empty
  };
  static uint32_t HashOf(std::string_view name);
  // The slot holding the name, or the empty slot where it would go.
  size_t Probe(std::string_view name, uint32_t hash) const;
  // Where the probe for a hash starts: the table's size need not be a power of two.
  size_t Home(uint32_t hash) const { return static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32); }

  std::string text_;
  std::vector<uint32_t> ends_;
  std::vector<Slot> slots_;  // at most three quarters full
};

}  // namespace Engine
