#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Engine {

// An open file that bundles are read from, by positioned reads of exactly the bytes asked for
// (no read-ahead buffer), so loading a small asset reads only that asset. Every byte read is
// added to a class-wide counter that tests and benchmarks look at.
class BundleFile {
 public:
  // Whether a symbolic link in the file's own place is followed: a name checked against a
  // folder is opened without, so a link swapped in after the check leads nowhere.
  enum class Links { Follow, Refuse };
  // Opens the file for reading; on failure returns none and sets error to the reason.
  static std::unique_ptr<BundleFile> Open(const std::filesystem::path& path, std::string& error,
                                          Links links = Links::Follow);
  ~BundleFile();
  BundleFile(const BundleFile&) = delete;
  BundleFile& operator=(const BundleFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The file's size when it was opened.
  uint64_t Size() const { return size_; }
  // Reads count bytes at offset; false (with the reason in error) when the file has fewer.
  bool ReadAt(uint64_t offset, void* out, size_t count, std::string& error);

  static uint64_t BytesRead();
  static void ResetBytesRead();

 private:
  BundleFile(std::filesystem::path path, int fd, uint64_t size);
  std::filesystem::path path_;
  int fd_;
  uint64_t size_;
};

}  // namespace Engine
