#pragma once

#include <filesystem>
#include <string>

namespace Host {

// Where the demo's pictures go: one PNG per tour step in a folder. Until this build draws
// frames, Capture writes nothing and says so; the tour calls it the same way either way.
class FrameCapture {
 public:
  explicit FrameCapture(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // True when this build can write pictures.
  static bool Available();
  // Writes the current frame as <folder>/<name>.png and returns its path, or empty when this
  // build cannot draw.
  std::filesystem::path Capture(const std::string& name);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace Host
