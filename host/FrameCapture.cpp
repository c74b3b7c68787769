/*
 * Writes the screen's current picture to a PNG file, then decodes that same file and counts its
 * colours to catch a blank result. Because the check reads from disk, a file that cannot be
 * decoded is refused along with a picture of one colour.
 */
#include "host/FrameCapture.h"

#include <fstream>
#include <set>
#include <stdexcept>

#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"

namespace Host {

namespace {

// Packs a pixel's four bytes into one integer, so two pixels that differ only in alpha count as
// two colours. With limit 2 the scan ends at the first pixel unlike the first one.
int CountColours(const uint8_t* rgba, size_t pixels, int limit) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i < pixels && static_cast<int>(seen.size()) < limit; ++i) {
    const uint8_t* p = rgba + i * 4;
    seen.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  return static_cast<int>(seen.size());
}

}  // namespace

std::filesystem::path FrameCapture::Capture(const std::string& name) {
  std::shared_ptr<Engine::Texture2D> frame = Engine::Graphics::CaptureScreen();
  if (!frame) throw std::runtime_error("no frame to capture");
  std::vector<uint8_t> png = frame->EncodeToPNG();
  std::filesystem::path file = folder_ / (name + ".png");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffer, so the test below also sees a write that fails only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
  // An undecodable file counts 0 colours and is reported as blank too. The file stays on disk when
  // this throws.
  if (DistinctColours(file, 2) < 2) throw std::runtime_error(file.string() + " is blank");
  return file;
}

int FrameCapture::DistinctColours(const std::filesystem::path& png, int limit) {
  std::ifstream in(png, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Engine::Texture2D picture(0, 0, Engine::TextureFormat::RGBA32);
  if (!picture.LoadImage(bytes)) return 0;
  auto data = picture.GetRawTextureData();
  return CountColours(data.data(), data.size() / 4, limit);
}

}  // namespace Host
