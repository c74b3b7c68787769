#pragma once

#include <filesystem>
#include <string>

namespace Testing {

// A fresh folder under the system temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }
  // Writes a file below the folder, making its parent folders.
  std::filesystem::path Write(const std::string& rel, const std::string& bytes) const;
  std::string Read(const std::string& rel) const;

 private:
  std::filesystem::path path_;
};

// A whole file's bytes; "" for a file that cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Writes a file whole, making its parent folders.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
// The source tree (VESTAN_SOURCE_DIR, set by the test runner), or the current folder.
std::filesystem::path SourceDir();

}  // namespace Testing
