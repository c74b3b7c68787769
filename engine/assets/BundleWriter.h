#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetKind.h"
#include "engine/assets/BundleSink.h"
#include "engine/core/Error.h"

namespace Engine {

// A bundle that cannot be built (a repeated asset name, a name too long for the format).
class BundleWriteError : public Error {
 public:
  using Error::Error;
};

// Builds one bundle file (format in BundleFormat.h) from named payloads. Payload formats per
// kind are described in AssetDecoder.h. Asset names are stored lower-case; adding two names
// that are equal in lower case is an error.
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName);

  void Add(std::string_view assetName, AssetKind kind, std::span<const uint8_t> payload);
  void Add(std::string_view assetName, AssetKind kind, std::string_view payload);
  // An asset whose payload is a file of that size, streamed when the bundle is written and never
  // held whole. Writing throws IOError when the file cannot be read or no longer has that size.
  void AddFile(std::string_view assetName, AssetKind kind, const std::filesystem::path& file, uint64_t size);

  const std::string& BundleName() const { return bundleName_; }
  size_t Count() const { return entries_.size(); }
  // The size of the bundle WriteTo writes.
  uint64_t Size() const;

  // Writes the bundle at the stream's current position; returns the bytes written.
  // Throws IOError when the stream fails.
  uint64_t WriteTo(std::ostream& out) const;
  // Writes the bundle into a sink (file payloads handed over whole); returns the bytes written.
  uint64_t WriteTo(BundleSink& out) const;
  // Writes the bundle as a whole file (replacing it); returns the bytes written.
  uint64_t WriteToFile(const std::filesystem::path& path) const;
  std::string ToBytes() const;

 private:
  struct Entry {
    std::string name;
    AssetKind kind;
    std::string payload;
    std::filesystem::path file;  // when set, the payload is this file's bytes
    uint64_t size = 0;
  };
  std::string CheckedName(std::string_view assetName, AssetKind kind);
  std::string HeaderAndTable() const;
  uint64_t TableSize() const;

  std::string bundleName_;
  std::vector<Entry> entries_;
  std::unordered_set<std::string> names_;
};

}  // namespace Engine
