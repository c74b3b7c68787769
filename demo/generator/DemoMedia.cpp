// Draws the demo's pictures and synthesises its sounds into a content folder:
//   vestan-demo-media <content folder>
// Everything is computed here, so the demo ships no media from elsewhere.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/media/OggVorbisWriter.h"

namespace fs = std::filesystem;

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// A picture of w x h from a function of the pixel's position in [0, 1]^2.
bool Picture(const fs::path& file, int w, int h, const std::function<Rgba(float, float)>& paint) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba c = paint((x + 0.5f) / w, (y + 0.5f) / h);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  fs::create_directories(file.parent_path());
  return stbi_write_png(file.string().c_str(), w, h, 4, pixels.data(), w * 4) != 0;
}

uint8_t Mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(a + (b - a) * std::clamp(t, 0.0f, 1.0f)); }

// A banner: a diagonal gradient between two colours with three bands and a round badge.
std::function<Rgba(float, float)> Banner(Rgba from, Rgba to, Rgba band) {
  return [=](float x, float y) {
    float t = (x + y) / 2;
    Rgba c{Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), 255};
    float stripe = std::fmod(x * 6 + y, 1.0f);
    if (y > 0.2f && y < 0.8f && stripe < 0.12f) c = band;
    float dx = (x - 0.86f) * 4, dy = y - 0.5f;
    if (dx * dx + dy * dy < 0.09f) c = {255, 255, 255, 255};
    return c;
  };
}

// A five-pointed star on a clear ground.
Rgba Star(float x, float y) {
  const float pi = 3.14159265f;
  float dx = x - 0.5f, dy = y - 0.5f;
  float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  float k = std::fmod(a + 2 * pi + pi / 2, 2 * pi / 5) / (2 * pi / 5);
  float edge = 0.22f + 0.22f * std::fabs(1 - 2 * k);
  if (r < edge) return {255, Mix(200, 140, r * 2), 40, 255};
  return {0, 0, 0, 0};
}

// Rounded rectangle for buttons and list items.
std::function<Rgba(float, float)> Panel(Rgba fill, Rgba border) {
  return [=](float x, float y) {
    float ex = std::min(x, 1 - x), ey = std::min(y, 1 - y);
    if (ex < 0.04f || ey < 0.08f) return border;
    return fill;
  };
}

// A face of the turning cube: light in the middle, darker towards a dark rim, so its edges
// and its turn show without lighting.
Rgba CubeFace(float x, float y) {
  float ex = std::min(x, 1 - x), ey = std::min(y, 1 - y), e = std::min(ex, ey);
  if (e < 0.06f) return {20, 40, 60, 255};
  float t = std::min(1.0f, e * 2.5f);
  return {Mix(20, 60, t), Mix(110, 220, t), Mix(90, 160, t), 255};
}

bool WriteOgg(const fs::path& file, const std::vector<float>& samples, int rate) {
  std::string out = Tools::OggVorbisWriter::Encode({samples}, rate, 0.3f);
  if (out.empty()) return false;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << out;
  return true;
}

// A short loop of plucked notes (decaying sines with a fifth above), tempo beats per minute.
std::vector<float> Tune(const std::vector<float>& notes, float tempo, int rate) {
  const float beat = 60.0f / tempo;
  std::vector<float> out(static_cast<size_t>(notes.size() * beat * rate), 0.0f);
  for (size_t n = 0; n < notes.size(); ++n) {
    size_t start = static_cast<size_t>(n * beat * rate);
    for (size_t i = 0; start + i < out.size() && i < static_cast<size_t>(beat * rate * 1.5f); ++i) {
      float t = static_cast<float>(i) / rate;
      float env = std::exp(-3.0f * t);
      float f = notes[n];
      out[start + i] +=
          0.25f * env * (std::sin(2 * 3.14159265f * f * t) + 0.4f * std::sin(2 * 3.14159265f * f * 1.5f * t));
    }
  }
  return out;
}

void WriteWav(const fs::path& file, const std::vector<float>& samples, int rate) {
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string data;
  for (float v : samples) put(data, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767)), 2);
  std::string out = "RIFF";
  put(out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  put(out, 16, 4), put(out, 1, 2), put(out, 1, 2), put(out, rate, 4), put(out, rate * 2, 4), put(out, 2, 2),
      put(out, 16, 2);
  out += "data";
  put(out, static_cast<uint32_t>(data.size()), 4);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << out << data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vestan-demo-media <content folder>\n");
    return 2;
  }
  const fs::path arts = fs::path(argv[1]) / "Assets/App/Arts";
  const fs::path audios = fs::path(argv[1]) / "Assets/App/Audios";
  bool ok = true;
  // One banner per language: the default (Chinese) has no suffix.
  ok &= Picture(arts / "banner.png", 512, 128, Banner({200, 30, 40, 255}, {250, 190, 40, 255}, {255, 230, 120, 255}));
  ok &=
      Picture(arts / "banner@en.png", 512, 128, Banner({20, 60, 160, 255}, {40, 170, 220, 255}, {200, 230, 255, 255}));
  ok &= Picture(arts / "banner@de.png", 512, 128, Banner({30, 30, 30, 255}, {220, 40, 30, 255}, {250, 200, 0, 255}));
  ok &= Picture(arts / "button.png", 128, 48, Panel({60, 90, 150, 255}, {230, 230, 240, 255}));
  ok &= Picture(arts / "item.png", 128, 32, Panel({245, 245, 250, 255}, {150, 160, 190, 255}));
  ok &= Picture(arts / "popup.png", 256, 256, Panel({30, 35, 50, 235}, {250, 200, 60, 255}));
  ok &= Picture(arts / "cube.png", 64, 64, CubeFace);
  // The update's new picture.
  ok &= Picture(fs::path(argv[1]) / "Assets/App/Arts/update/star.png", 128, 128, Star);
  const int rate = 22050;
  ok &= WriteOgg(audios / "music/theme_a.ogg", Tune({262, 330, 392, 330, 294, 349, 440, 349}, 120, rate), rate);
  ok &= WriteOgg(audios / "music/theme_b.ogg", Tune({220, 262, 330, 262, 196, 247, 294, 247}, 96, rate), rate);
  WriteWav(audios / "click.wav", Tune({880}, 600, rate), rate);
  if (!ok) std::fprintf(stderr, "vestan-demo-media: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
