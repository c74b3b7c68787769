/*
 * Makes small image, sound and font files in memory for the asset tests. Pictures and WAV sounds
 * come from fixed formulas, so the same arguments give the same pixels and samples on each run.
 * The image functions hand pixels to the stb writer, which returns its output through a callback,
 * while the WAV function lays out its header by hand. Ogg and Ttf depend on the build and the
 * system and can return an empty string.
 */
#include "tests/engine/assets/AssetFixtures.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef VESTAN_HAVE_VORBISENC
#include "tools/media/OggVorbisWriter.h"
#endif

namespace AssetFixtures {

namespace {
// Callback for stb_image_write, which may deliver a file in several pieces; context is the string
// that collects them.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::vector<unsigned char> Pixels(int width, int height, int channels) {
  std::vector<unsigned char> p(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        p[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<unsigned char>(c == 3 ? 200 : (x * 40 + y * 10 + c * 70) % 256);
  return p;
}

// Writes the low bytes of v, lowest first, as WAV needs: 16 in 4 bytes gives 10 00 00 00 in
// hexadecimal.
void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string Png(int width, int height, int channels) {
  auto p = Pixels(width, height, channels);
  std::string out;
  stbi_write_png_to_func(Append, &out, width, height, channels, p.data(), width * channels);
  return out;
}

std::string Jpeg(int width, int height) {
  auto p = Pixels(width, height, 3);
  std::string out;
  stbi_write_jpg_to_func(Append, &out, width, height, 3, p.data(), 95);
  return out;
}

std::string Wav(int channels, int frequency, int frames, int bits, bool floats) {
  std::string data;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      float v = 0.5f * std::sin(i * 0.1f + c);
      if (floats) {
        uint32_t raw;
        std::memcpy(&raw, &v, 4);
        Put(data, raw, 4);
      } else if (bits == 8) {
        // 8-bit WAV samples are unsigned around 128: 0.5 becomes 128 + 63 = 191.
        Put(data, static_cast<uint32_t>(128 + static_cast<int>(v * 127)), 1);
      } else {
        Put(data, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
      }
    }
  std::string out = "RIFF";
  // Counts what follows this field: "WAVE", the format chunk's header and body, the data chunk's
  // header, and the samples.
  Put(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, floats ? 3 : 1, 2);
  Put(out, channels, 2);
  Put(out, frequency, 4);
  // Bytes per second: 8000 Hz, 2 channels and 16 bits give 32000.
  Put(out, frequency * channels * bits / 8, 4);
  Put(out, channels * bits / 8, 2);
  Put(out, bits, 2);
  out += "data";
  Put(out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

std::string Ogg(int channels, int frequency, int frames, float amplitude) {
#ifdef VESTAN_HAVE_VORBISENC
  std::vector<float> tone(frames);
  for (int i = 0; i < frames; ++i) tone[i] = amplitude * std::sin(i * 0.05f);
  return Tools::OggVorbisWriter::Encode(std::vector<std::vector<float>>(channels, tone), frequency, 0.4f);
#else
  (void)channels;
  (void)frequency;
  (void)frames;
  (void)amplitude;
  return {};
#endif
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Ttf() { return ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

}  // namespace AssetFixtures
