#include "tools/pack/PackLayout.h"

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

std::vector<PackSlot> PackLayout::Lay(const std::string& packFile, size_t prefixLength,
                                      const std::vector<std::pair<std::string, uint64_t>>& bundles) {
  std::vector<PackSlot> slots;
  uint64_t off = 0;
  for (const auto& [key, length] : bundles) {
    // The reader adds the prefix to the offset in 32 bits, so the sum must fit, not only the offset.
    if (prefixLength + off > kMaxOffset)
      throw PackError("pack " + packFile + ": bundle \"" + key + "\" would begin at byte " +
                      std::to_string(prefixLength + off) + ", past the limit of " + std::to_string(kMaxOffset) +
                      " that description files can address; move some bundles to another pack");
    if (length > kMaxOffset)
      throw PackError("pack " + packFile + ": bundle \"" + key + "\" is " + std::to_string(length) +
                      " bytes long, more than the " + std::to_string(kMaxOffset) +
                      " bytes a description entry can record; split the bundle");
    // off <= prefixLength + off <= kMaxOffset, so the narrowing keeps the value.
    slots.push_back({key, length, static_cast<int32_t>(off)});
    off += length;
  }
  return slots;
}

uint64_t PackLayout::PackSize(size_t prefixLength, const std::vector<PackSlot>& slots) {
  uint64_t size = prefixLength;
  for (const auto& s : slots) size += s.length;
  return size;
}

}  // namespace Vestan::Pack
