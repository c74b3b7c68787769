#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

// The engine's bundle file. Numbers are little-endian; offsets count from the bundle's first
// byte, so a bundle can sit anywhere inside a pack file.
//
//   offset  size  content
//   0       4     magic "VSAB"
//   4       4     format version (1)
//   8       8     bundle length: header + table + payloads
//   16      4     table length in bytes
//   20      4     entry count
//   24      table bundle name (u16 length + UTF-8), then per entry:
//                 u16 name length, name (lower-case UTF-8), u8 kind (AssetKind),
//                 u64 payload offset, u64 payload length
//   ...           payloads, back to back in table order
//
// There is no checksum inside: the content store checks a bundle against the digest its pack's
// description entry gives, and the update flow checks whole packs.
struct BundleFormat {
  static constexpr char kMagic[4] = {'V', 'S', 'A', 'B'};
  static constexpr uint32_t kVersion = 1;
  static constexpr uint64_t kHeaderSize = 24;
  static constexpr uint64_t kMinEntrySize = 2 + 1 + 8 + 8;
  static constexpr size_t kMaxNameLength = 0xFFFF;

  static void PutU16(std::string& out, uint16_t v) { PutLE(out, v, 2); }
  static void PutU32(std::string& out, uint32_t v) { PutLE(out, v, 4); }
  static void PutU64(std::string& out, uint64_t v) { PutLE(out, v, 8); }
  static uint64_t GetLE(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }

 private:
  static void PutLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
};

}  // namespace Engine
