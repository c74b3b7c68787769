#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Engine {

// Where a bundle's bytes go while it is written. A file's payload is handed over whole, so a
// sink can move it its own way (the pack's reads it straight into its digest's blocks); the
// plain form reads it in fixed blocks.
class BundleSink {
 public:
  virtual ~BundleSink() = default;
  // Throws IOError when the bytes cannot be written.
  virtual void Write(std::string_view bytes) = 0;
  // Appends the file's bytes; throws IOError when it cannot be read or no longer has that size.
  virtual void WriteFile(const std::filesystem::path& file, uint64_t size);
};

}  // namespace Engine
