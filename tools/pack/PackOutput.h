#pragma once

#include <cstdint>
#include <filesystem>
#include <streambuf>
#include <string>
#include <vector>

#include "tools/pack/Sha256Pipe.h"

namespace Vestan::Pack {

// An output stream's buffer that writes the same bytes to one or more new files (a pack and its
// shipped copy) in blocks and takes their SHA-256 while it writes, so a pack of any size is
// written in one pass with a few blocks of memory. A write that fails throws IOError naming
// the file; give the stream badbit exceptions to see it rather than a bare failed stream.
class PackOutput : public std::streambuf {
 public:
  // Creates (or truncates) every file, making its folder first.
  explicit PackOutput(const std::vector<std::filesystem::path>& files);
  ~PackOutput() override;
  PackOutput(const PackOutput&) = delete;
  PackOutput& operator=(const PackOutput&) = delete;

  // Writes what is buffered, closes the files and returns the digest of all bytes written.
  std::string Finish();
  uint64_t Written() const { return written_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;

 private:
  struct File {
    std::filesystem::path path;
    int fd = -1;
  };
  void WriteBlock();
  void CloseAll();

  std::vector<File> files_;
  Sha256Pipe digest_;
  std::vector<char> block_;
  uint64_t written_ = 0;
};

}  // namespace Vestan::Pack
