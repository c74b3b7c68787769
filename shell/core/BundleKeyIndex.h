#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/core/AssetDescribe.h"

namespace Vestan::Core {

// Bundle key to the description of the pack that serves it, over every pack of a start-up.
// One open-addressed table of small slots that name a description and an entry in it, so a key
// is stored only in its description and the table stays flat at hundreds of thousands of keys.
class BundleKeyIndex {
 public:
  // Registers every key of the description; a key registered before moves to this one.
  void Put(const std::shared_ptr<AssetDescribe>& describe);
  // The description serving the key, or none.
  const std::shared_ptr<AssetDescribe>* Find(std::string_view key) const;
  // Throws std::out_of_range for a key that is not there.
  const std::shared_ptr<AssetDescribe>& at(std::string_view key) const;
  bool contains(std::string_view key) const { return Find(key) != nullptr; }
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t describe = kEmpty;  // index into describes_
    uint32_t item = 0;           // index into that description's items
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  size_t Probe(std::string_view key, uint32_t hash) const;
  void Grow();

  std::vector<std::shared_ptr<AssetDescribe>> describes_;
  std::vector<Slot> slots_;  // a power of two long, at most half full
  size_t count_ = 0;
};

}  // namespace Vestan::Core
