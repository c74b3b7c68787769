/*
 * Makes the key bytes for a pack file: from the seed and the file's name when there is a seed,
 * else from the system's random device, anew on each call.
 */
#include "tools/pack/FileKeyGenerator.h"

#include <random>

namespace Vestan::Pack {

namespace {
// 64-bit FNV-1a, whose result is fixed, unlike std::hash, which may differ between libraries.
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}
}  // namespace

FileKeyGenerator::FileKeyGenerator(std::optional<uint64_t> seed) : seed_(seed) {}

std::vector<uint8_t> FileKeyGenerator::KeyFor(const std::string& packFile, size_t length) const {
  std::vector<uint8_t> key(length);
  if (seed_) {
    // seed_seq and mt19937_64 are fully specified, so the bytes are the same everywhere.
    uint64_t name = Fnv1a(packFile);
    // seed_seq takes 32-bit values, so both numbers are split into halves; the name gives each
    // file its own sequence.
    std::seed_seq seq{static_cast<uint32_t>(*seed_), static_cast<uint32_t>(*seed_ >> 32), static_cast<uint32_t>(name),
                      static_cast<uint32_t>(name >> 32)};
    std::mt19937_64 engine(seq);
    for (size_t i = 0; i < length; i += 8) {
      uint64_t v = engine();
      // Low byte first; a length of 10 takes eight bytes from the first value and two from the
      // second.
      for (size_t b = 0; b < 8 && i + b < length; ++b) key[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  } else {
    std::random_device device;
    for (size_t i = 0; i < length; i += 4) {
      uint32_t v = device();
      for (size_t b = 0; b < 4 && i + b < length; ++b) key[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  return key;
}

}  // namespace Vestan::Pack
