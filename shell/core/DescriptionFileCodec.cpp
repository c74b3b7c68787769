#include "shell/core/DescriptionFileCodec.h"

#include <fmt/format.h>

#ifndef VESTAN_DESCRIBE_KEY
#error "VESTAN_DESCRIBE_KEY must be defined by the build (the description master key)"
#endif

namespace Vestan::Core {

namespace {

// Decodes UTF-8 leniently: every maximal invalid subsequence becomes one U+FFFD.
std::string SanitizeUtf8(const uint8_t* data, size_t size) {
  static constexpr char replacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(size);
  size_t i = 0;
  while (i < size) {
    uint8_t b = data[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      // A second byte below A0 after E0, or below 90 after F0, would be an overlong form: a code
      // point that fits in fewer bytes.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += replacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t got = 0;
    while (got < need && j < size) {
      uint8_t c = data[j];
      uint8_t min = got == 0 ? lo : 0x80;
      uint8_t max = got == 0 ? hi : 0xBF;
      if (c < min || c > max) break;
      ++j;
      ++got;
    }
    if (got == need) {
      out.append(reinterpret_cast<const char*>(data + i), need + 1);
    } else {
      out += replacement;
    }
    // j stands on the byte that broke the sequence, so that byte is examined again as a possible
    // start: E2 82 41 gives one U+FFFD and then "A".
    i = j;
  }
  return out;
}

}  // namespace

DescriptionFileCodec::DescriptionFileCodec() : DescriptionFileCodec(BuildMasterKey()) {}

DescriptionFileCodec::DescriptionFileCodec(std::string_view masterKey) : masterKey_(masterKey) {
  CheckMasterKey(masterKey_);
}

std::string DescriptionFileCodec::BuildMasterKey() { return VESTAN_DESCRIBE_KEY; }

void DescriptionFileCodec::CheckMasterKey(std::string_view key) {
  if (key.size() != kMasterKeyLength) {
    throw DescriptionFileError(fmt::format("description master key must be exactly {} ASCII characters, got {} bytes",
                                           kMasterKeyLength, key.size()));
  }
  for (char c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) {
      throw DescriptionFileError(fmt::format(
          "description master key must be printable ASCII characters, got byte 0x{:02X}", static_cast<unsigned>(u)));
    }
  }
}

void DescriptionFileCodec::Scramble(std::span<uint8_t> bytes, std::span<const uint8_t> key, size_t index,
                                    size_t count) {
  // The key position counts from index, not from the start of the buffer, so each region begins
  // with key byte 0. The key must not be empty, because the modulo would divide by zero, and index
  // + count must stay within bytes.
  for (size_t i = 0; i < count; ++i) bytes[index + i] ^= key[i % key.size()];
}

std::vector<uint8_t> DescriptionFileCodec::Encode(std::span<const uint8_t> fileKey, std::string_view text) const {
  if (fileKey.empty() || fileKey.size() > kMaxFileKeyLength) {
    throw DescriptionFileError(
        fmt::format("file key must be 1 to {} bytes long, got {}", kMaxFileKeyLength, fileKey.size()));
  }
  std::vector<uint8_t> out;
  out.reserve(1 + fileKey.size() + text.size());
  out.push_back(static_cast<uint8_t>(fileKey.size()));
  out.insert(out.end(), fileKey.begin(), fileKey.end());
  out.insert(out.end(), text.begin(), text.end());
  auto master = std::span(reinterpret_cast<const uint8_t*>(masterKey_.data()), masterKey_.size());
  Scramble(out, master, 1, fileKey.size());
  Scramble(out, fileKey, 1 + fileKey.size(), text.size());
  return out;
}

DescriptionFile DescriptionFileCodec::Decode(std::span<const uint8_t> bytes, std::string_view fileName) const {
  if (bytes.empty()) throw DescriptionFileError(fmt::format("{}: description file is empty", fileName));
  size_t n = bytes[0];
  // A key of length 0 leaves nothing to unscramble the text with.
  if (n == 0) throw DescriptionFileError(fmt::format("{}: description file has a file key of length 0", fileName));
  if (bytes.size() < 1 + n) {
    throw DescriptionFileError(fmt::format("{}: description file is truncated: {} bytes, its file key needs {}",
                                           fileName, bytes.size(), 1 + n));
  }
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  auto master = std::span(reinterpret_cast<const uint8_t*>(masterKey_.data()), masterKey_.size());
  Scramble(buffer, master, 1, n);
  DescriptionFile result;
  result.key.assign(buffer.begin() + 1, buffer.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  // The length check above keeps this from wrapping below zero. A file that ends with its key
  // gives 0 and an empty text; 117 bytes with a 16-byte key leave 100.
  size_t textSize = buffer.size() - 1 - n;
  Scramble(buffer, result.key, 1 + n, textSize);
  result.text = SanitizeUtf8(buffer.data() + 1 + n, textSize);
  return result;
}

}  // namespace Vestan::Core
