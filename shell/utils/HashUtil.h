#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace Vestan::Utils {

// MD5 digests as 32 lower-case hex characters (SHA-256 ones as 64), two per byte in digest order.
class HashUtil final {
 public:
  HashUtil() = delete;

  static std::string MD5Hash(std::span<const uint8_t> bytes);
  // An absent or empty text comes back unchanged; otherwise the digest of its UTF-8 bytes.
  static std::optional<std::string> MD5Hash(const std::optional<std::string>& text);
  // The digest of a file's bytes, read piece by piece so big files never sit in memory.
  // Throws Engine::IOError naming the file when it cannot be read.
  static std::string MD5HashOfFile(const std::filesystem::path& path);
  // SHA-256 (64 lower-case hex characters) of a whole file, and of `length` bytes from `offset`;
  // both throw Engine::IOError naming the file when it cannot be read or ends too soon.
  static std::string SHA256HashOfFile(const std::filesystem::path& path);
  static std::string SHA256HashOfRange(const std::filesystem::path& path, uint64_t offset, uint64_t length);
};

}  // namespace Vestan::Utils
