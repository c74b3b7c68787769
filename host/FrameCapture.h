#pragma once

#include <filesystem>
#include <string>

namespace Host {

// Where the demo's pictures go: the current frame as <folder>/<name>.png, one per tour step.
class FrameCapture {
 public:
  explicit FrameCapture(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Writes the picture and returns its path; throws std::runtime_error when it cannot be
  // written or shows nothing (every pixel the same colour).
  std::filesystem::path Capture(const std::string& name);
  const std::filesystem::path& folder() const { return folder_; }

  // How many distinct colours a PNG file's pixels hold, counting up to limit (0: unreadable).
  static int DistinctColours(const std::filesystem::path& png, int limit = 16);

 private:
  std::filesystem::path folder_;
};

}  // namespace Host
