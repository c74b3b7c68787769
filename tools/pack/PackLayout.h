#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vestan::Pack {

// Where one bundle sits in its pack: `off` counts from the end of the pack prefix.
struct PackSlot {
  std::string key;
  uint64_t length = 0;
  int32_t off = 0;
};

// Lays bundles back to back behind a prefix of prefixLength bytes. Description entries hold
// 32-bit signed offsets and lengths, and the reader adds the prefix to the offset in 32 bits, so
// every bundle must begin within the first 2^31 - 1 bytes of the pack.
class PackLayout {
 public:
  static constexpr uint64_t kMaxOffset = 2147483647;

  // Throws PackError naming the pack and the bundle that does not fit.
  static std::vector<PackSlot> Lay(const std::string& packFile, size_t prefixLength,
                                   const std::vector<std::pair<std::string, uint64_t>>& bundles);
  // The size of the pack file the slots make.
  static uint64_t PackSize(size_t prefixLength, const std::vector<PackSlot>& slots);
};

}  // namespace Vestan::Pack
