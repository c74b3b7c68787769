#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace Testing {

// Video clips made by the ffmpeg command at test time: one solid colour per frame.
struct ClipSettings {
  std::vector<Engine::Color> frames;
  int width = 32, height = 32;
  int fps = 10;
  std::string codec = "libx264";  // or "mpeg4"
  bool withAudio = false;         // a 440 Hz tone of amplitude 1/8 on one channel
  // The index at the front of the file, so a cut leaves a readable start.
  bool faststart = false;
};

// The colours red, green, blue, white, in turn, for count frames.
std::vector<Engine::Color> Cycle(int count);

// Writes the clip to path; throws std::runtime_error when ffmpeg fails.
void MakeClip(const std::filesystem::path& path, const ClipSettings& clip);

}  // namespace Testing
