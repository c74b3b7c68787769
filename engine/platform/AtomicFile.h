#pragma once

#include <filesystem>
#include <string_view>

namespace Engine {

// Replaces a whole file so that a reader (or the next start after a crash) sees either the old
// bytes or the new ones, never half of them.
class AtomicFile {
 public:
  // Writes a temporary file beside `path`, flushes it to disk and renames it over `path`.
  // Throws IOError naming the file and the reason; no temporary file is left behind.
  static void Write(const std::filesystem::path& path, std::string_view bytes);

  static std::filesystem::path TemporaryPath(const std::filesystem::path& path);
};

}  // namespace Engine
