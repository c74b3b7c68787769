#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Vestan::Pack {

// A file opened for reading with plain system calls (no stream buffer, no seeks), closed however
// its use ends: the packer opens every source once or twice, and a content folder has thousands.
class SourceFile {
 public:
  explicit SourceFile(const std::filesystem::path& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The open file's size; none when it cannot be told.
  std::optional<uint64_t> Size() const;
  // Reads until `count` bytes are in or the file ends; the number read, none on a read error.
  std::optional<size_t> Read(char* into, size_t count);

 private:
  int fd_;
};

}  // namespace Vestan::Pack
