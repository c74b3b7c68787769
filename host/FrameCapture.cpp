#include "host/FrameCapture.h"

namespace Host {

bool FrameCapture::Available() { return false; }

std::filesystem::path FrameCapture::Capture(const std::string& name) {
  (void)name;
  return {};
}

}  // namespace Host
