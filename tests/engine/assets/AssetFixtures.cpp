#include "tests/engine/assets/AssetFixtures.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef VESTAN_HAVE_VORBISENC
#include <vorbis/vorbisenc.h>
#endif

namespace AssetFixtures {

namespace {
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
        Put(data, static_cast<uint32_t>(128 + static_cast<int>(v * 127)), 1);
      } else {
        Put(data, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
      }
    }
  std::string out = "RIFF";
  Put(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, floats ? 3 : 1, 2);
  Put(out, channels, 2);
  Put(out, frequency, 4);
  Put(out, frequency * channels * bits / 8, 4);
  Put(out, channels * bits / 8, 2);
  Put(out, bits, 2);
  out += "data";
  Put(out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

std::string Ogg(int channels, int frequency, int frames) {
#ifdef VESTAN_HAVE_VORBISENC
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, frequency, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  std::string out;
  ogg_page og;
  auto flush = [&](bool all) {
    while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.append(reinterpret_cast<char*>(og.header), og.header_len);
      out.append(reinterpret_cast<char*>(og.body), og.body_len);
    }
  };
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  flush(true);
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) buffer[c][i] = 0.5f * std::sin(i * 0.05f);
  vorbis_analysis_wrote(&vd, frames);
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet op;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      flush(false);
    }
  }
  flush(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
#else
  (void)channels;
  (void)frequency;
  (void)frames;
  return {};
#endif
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Ttf() { return ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

}  // namespace AssetFixtures
