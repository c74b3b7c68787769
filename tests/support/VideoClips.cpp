/*
 * Builds clips by writing raw pixels to a side file and having ffmpeg encode it. Cycle supplies
 * distinct colours, so a test can tell neighbouring frames apart.
 */
#include "tests/support/VideoClips.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

namespace Testing {

std::vector<Engine::Color> Cycle(int count) {
  const Engine::Color palette[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  std::vector<Engine::Color> out;
  for (int i = 0; i < count; ++i) out.push_back(palette[i % 4]);
  return out;
}

void MakeClip(const std::filesystem::path& path, const ClipSettings& clip) {
  std::filesystem::path raw = path;
  // Appends to the whole name: a.mp4 gives a.mp4.rgb.
  raw += ".rgb";
  {
    // The enclosing block closes the stream, so that ffmpeg reads a complete file.
    std::ofstream out(raw, std::ios::binary);
    for (const Engine::Color& c : clip.frames) {
      const char pixel[3] = {static_cast<char>(Engine::Color::ToByte(c.r)),
                             static_cast<char>(Engine::Color::ToByte(c.g)),
                             static_cast<char>(Engine::Color::ToByte(c.b))};
      // A 32x32 frame takes 1024 pixels, or 3072 bytes.
      for (int i = 0; i < clip.width * clip.height; ++i) out.write(pixel, 3);
    }
  }
  // The sine source is endless; -shortest ends it with the video.
  std::string audio = clip.withAudio ? " -f lavfi -i sine=frequency=440:sample_rate=16000 -c:a aac -shortest" : "";
  std::string command = fmt::format(
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f rawvideo -pix_fmt rgb24 -s {0}x{1} -r {2} -i '{3}'{4} "
      "-c:v {5} -pix_fmt yuv420p{6}{7} '{8}'",
      clip.width, clip.height, clip.fps, raw.string(), audio, clip.codec,
      clip.codec == "libx264" ? " -preset ultrafast" : " -q:v 2", clip.faststart ? " -movflags +faststart" : "",
      path.string());
  int status = std::system(command.c_str());
  // Removed before the status check, so a failed encode leaves no raw file either.
  std::filesystem::remove(raw);
  if (status != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

}  // namespace Testing
