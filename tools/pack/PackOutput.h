#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/assets/BundleSink.h"
#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

// A new pack file that bundles are written into, its SHA-256 taken while it is written. Small
// writes are gathered into one block and digested from memory; a large file's payload streams
// through small blocks that are digested on a thread of their own while the next are copied, so a
// pack of any size costs a few blocks of memory and takes about as long as its digest.
class PackOutput : public Engine::BundleSink {
 public:
  // Creates (or truncates) the file, making its folder first; throws IOError.
  explicit PackOutput(const std::filesystem::path& file);
  ~PackOutput() override;
  PackOutput(const PackOutput&) = delete;
  PackOutput& operator=(const PackOutput&) = delete;

  void Write(std::string_view bytes) override;
  void WriteFile(const std::filesystem::path& file, uint64_t size) override;
  // Writes what is gathered, closes the file and returns the digest of all its bytes.
  std::string Finish();
  uint64_t Written() const { return written_; }

 private:
  void Flush();
  // Writes the bytes out without digesting them.
  void WriteAll(const char* bytes, size_t count);
  [[noreturn]] void Fail(const std::string& why) const;

  std::filesystem::path path_;
  int fd_ = -1;
  Sha256 digest_;
  std::string block_;
  uint64_t written_ = 0;  // bytes in the file, gathered ones not counted
};

}  // namespace Vestan::Pack
