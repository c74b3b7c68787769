#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vestan::Pack {

// File keys for description files: fresh random bytes, or, with a seed, bytes that depend only
// on the seed and the pack's file name, so an unchanged pack comes out byte for byte the same.
class FileKeyGenerator {
 public:
  explicit FileKeyGenerator(std::optional<uint64_t> seed);
  std::vector<uint8_t> KeyFor(const std::string& packFile, size_t length) const;

 private:
  std::optional<uint64_t> seed_;
};

}  // namespace Vestan::Pack
