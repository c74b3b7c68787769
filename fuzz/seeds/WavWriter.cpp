/*
 * Builds a WAV file in memory, format chunk first so its length is known when the sizes before it
 * are written.
 */
#include "fuzz/seeds/WavWriter.h"

namespace FuzzSeeds {

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  // 0xFFFE in 2 bytes gives FE FF; bytes must not exceed 4, the width of value.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string WriteWav(int format, int channels, int bits, const std::string& data, bool extensible,
                     uint32_t claimedSize) {
  auto put = [](std::string& out, uint32_t value, int bytes) { PutLittleEndian(out, value, bytes); };
  std::string fmt;
  put(fmt, extensible ? 0xFFFE : static_cast<uint32_t>(format), 2);
  put(fmt, static_cast<uint32_t>(channels), 2);
  put(fmt, 8000, 4);
  put(fmt, static_cast<uint32_t>(8000 * channels * bits / 8), 4);
  put(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  put(fmt, static_cast<uint32_t>(bits), 2);
  if (extensible) {
    put(fmt, 22, 2);                                   // extension size
    put(fmt, static_cast<uint32_t>(bits), 2);          // valid bits
    put(fmt, channels == 1 ? 4 : 3, 4);                // channel mask: front centre, or front left and right
    put(fmt, static_cast<uint32_t>(format), 2);        // the sub-format's first two bytes
    // The explicit length keeps the zero bytes, at which a plain literal would end; 2 + 4 + 2 + 14
    // makes the 22 announced above.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string out = "RIFF";
  // Counts the real data even when claimedSize differs: a 16-byte fmt and 100 data bytes give 136.
  put(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()), 4);
  out += "WAVEfmt ";
  put(out, static_cast<uint32_t>(fmt.size()), 4);
  out += fmt + "data";
  put(out, claimedSize ? claimedSize : static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

}  // namespace FuzzSeeds
