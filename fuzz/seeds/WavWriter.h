#pragma once

#include <cstdint>
#include <string>

namespace FuzzSeeds {

// An 8 kHz WAV file around `data`. format 1 is PCM, 3 float; `extensible` writes the 40-byte
// format chunk with `format` as its sub-format. `claimedSize` is the data chunk's size field
// when it is not the data's own (0: the data's own).
std::string WriteWav(int format, int channels, int bits, const std::string& data, bool extensible = false,
                     uint32_t claimedSize = 0);

// Appends value as `bytes` little-endian bytes.
void PutLittleEndian(std::string& out, uint32_t value, int bytes);

}  // namespace FuzzSeeds
