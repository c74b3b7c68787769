#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Engine {

// Decodes PNG (libpng) and JPEG (TurboJPEG) pictures from untrusted bytes. Every limit is
// checked from the header, before any pixel memory is taken: each side at most kMaxSize, at most
// kMaxPixels in all, and a PNG may not claim more image data than deflate can expand its bytes to,
// nor a JPEG more 8x8 blocks in its sparsest component than its bytes have bits (arithmetic-coded
// JPEGs, whose bytes bound nothing, are refused).
class PictureDecoder {
 public:
  // Rows bottom-up, 4 bytes (RGBA) per pixel.
  struct Picture {
    int width = 0, height = 0;
    int channels = 0;  // in the file: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
    std::vector<uint8_t> rgba;
  };

  static constexpr int kMaxSize = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;  // 64 Mpx, 256 MiB as RGBA
  // Deflate expands a byte to at most 1032; a little room for filter bytes and interlacing.
  static constexpr int64_t kMaxPngExpansion = 1100;

  // False with the reason in error; `out` is then unspecified.
  static bool Decode(std::span<const uint8_t> bytes, Picture& out, std::string& error);
};

}  // namespace Engine
