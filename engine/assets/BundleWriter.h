#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetKind.h"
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

  const std::string& BundleName() const { return bundleName_; }
  size_t Count() const { return entries_.size(); }
  // The size of the bundle WriteTo writes.
  uint64_t Size() const;

  // Writes the bundle at the stream's current position; returns the bytes written.
  // Throws IOError when the stream fails.
  uint64_t WriteTo(std::ostream& out) const;
  // Writes the bundle as a whole file (replacing it); returns the bytes written.
  uint64_t WriteToFile(const std::filesystem::path& path) const;
  std::string ToBytes() const;

 private:
  struct Entry {
    std::string name;
    AssetKind kind;
    std::string payload;
  };
  std::string HeaderAndTable() const;

  std::string bundleName_;
  std::vector<Entry> entries_;
};

}  // namespace Engine
