#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/BundleSink.h"
#include "tools/pack/Sha256.h"
#include "tools/pack/Sha256Pipe.h"

namespace Vestan::Pack {

// A new pack file that bundles are written into, its SHA-256 taken while it is written. Small
// writes are gathered into one block, a large file's payload streams through the pipe's blocks,
// and every byte written goes through the pipe to be digested on its thread while the next are
// read and written: a pack of any size costs a few blocks of memory and takes about as long as
// its digest.
class PackOutput : public Engine::BundleSink {
 public:
  // Creates (or truncates) the file, making its folder first; throws IOError.
  explicit PackOutput(const std::filesystem::path& file);
  ~PackOutput() override;
  PackOutput(const PackOutput&) = delete;
  PackOutput& operator=(const PackOutput&) = delete;

  void Write(std::string_view bytes) override;
  void WriteFile(const std::filesystem::path& file, uint64_t size) override;
  // Starts a second digest over the bytes written from here on (one bundle), taken from the
  // pack digest's blocks on a thread of its own; EndBundle returns it.
  void BeginBundle();
  std::string EndBundle();
  // Writes what is gathered, closes the file and returns the digest of all its bytes.
  std::string Finish();

 private:
  void Flush();
  // Writes the bytes out without digesting them.
  void WriteAll(const char* bytes, size_t count);
  [[noreturn]] void Fail(const std::string& why) const;

  std::filesystem::path path_;
  int fd_ = -1;
  Sha256 digest_;
  Sha256Pipe pipe_{digest_};
  std::string block_;
  std::unique_ptr<Sha256> bundleDigest_;
};

}  // namespace Vestan::Pack
