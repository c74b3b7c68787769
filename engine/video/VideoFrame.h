#pragma once

#include <cstdint>
#include <vector>

namespace Engine {

// One decoded picture: RGBA rows bottom-up, and its place in the video (0 is the first).
struct VideoFrame {
  int64_t index = -1;
  std::vector<uint8_t> rgba;
};

}  // namespace Engine
