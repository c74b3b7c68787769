#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Error.h"

namespace Vestan::Core {

// A description file that cannot be read, or a key that cannot be used to write one.
class DescriptionFileError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

// The two parts of a description file once unscrambled.
struct DescriptionFile {
  std::vector<uint8_t> key;  // the file key; its length is also the length of the pack prefix
  std::string text;          // the index text, valid UTF-8
};

// Reads and writes description files:
//   byte 0        N, the file key length (1-255)
//   bytes 1..N    the file key, byte i XORed with master key byte (i mod 4)
//   the rest      the index text, byte j XORed with file key byte (j mod N)
// The master key is four printable ASCII characters shared by the packer and the reader.
class DescriptionFileCodec {
 public:
  static constexpr size_t kMasterKeyLength = 4;
  static constexpr size_t kDefaultFileKeyLength = 16;
  static constexpr size_t kMaxFileKeyLength = 255;

  // Uses the master key chosen when the project was built.
  DescriptionFileCodec();
  // Throws DescriptionFileError when masterKey is not four printable ASCII characters.
  explicit DescriptionFileCodec(std::string_view masterKey);

  // The build's master key (the VESTAN_DESCRIBE_KEY setting).
  static std::string BuildMasterKey();
  // Throws DescriptionFileError naming the problem when the key cannot be a master key.
  static void CheckMasterKey(std::string_view masterKey);

  const std::string& masterKey() const { return masterKey_; }

  // Throws DescriptionFileError when the file key is empty or longer than 255 bytes.
  std::vector<uint8_t> Encode(std::span<const uint8_t> fileKey, std::string_view text) const;
  // Throws DescriptionFileError naming fileName when the bytes are empty, shorter than their key
  // or carry a key of length 0. Invalid UTF-8 in the text becomes U+FFFD.
  DescriptionFile Decode(std::span<const uint8_t> bytes, std::string_view fileName) const;

  // XORs bytes[index + i] with key[i mod key length] for i in [0, count), in place.
  static void Scramble(std::span<uint8_t> bytes, std::span<const uint8_t> key, size_t index, size_t count);

 private:
  std::string masterKey_;
};

}  // namespace Vestan::Core
