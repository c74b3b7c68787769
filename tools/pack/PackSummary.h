#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Vestan::Pack {

// What a pack run made, for the closing summary and for tests.
struct PackSummary {
  struct Bundle {
    std::string name;
    size_t assets = 0;
    uint64_t bytes = 0;
    std::vector<std::string> dependencies;
    bool web = false;
  };
  struct Pack {
    std::string file;
    std::string ver;
    bool shipped = true;
    std::vector<std::string> bundles;  // the manifest bundle first
    uint64_t bytes = 0;
    std::string sha256;
    bool reused = false;  // kept from the earlier run (PackOptions::reuseUnchangedPacks)
    bool kept = false;    // taken unchanged from the previous release
  };
  struct Font {
    std::string name;
    uint64_t sourceBytes = 0;
    uint64_t packedBytes = 0;  // subset, with its fallbacks' names
  };
  // What a player on an earlier version downloads after an update build.
  struct Download {
    std::string fromVersion;
    size_t files = 0;        // pack files (each with its description file)
    uint64_t bytes = 0;      // packs and description files, with the manifest
    uint64_t fullBytes = 0;  // every pack and description file, with the manifest
  };

  std::filesystem::path outputDir;
  std::string version;
  std::string shippedVersion;
  std::vector<Bundle> bundles;
  std::vector<Pack> packs;
  std::vector<Font> fonts;
  size_t assets = 0;
  size_t webFiles = 0;
  size_t shippedFiles = 0;  // copied from the content folder's Shipped/
  // An update build (--previous): the release it was made against, the bundles it found, and
  // what a player on each earlier version downloads.
  std::string previousVersion;
  std::vector<std::string> changedBundles;
  std::vector<std::string> newBundles;
  std::vector<Download> downloads;

  // A screenful: totals, one line per pack, the largest bundles, where the outputs are.
  std::string Format() const;
  static std::string Bytes(uint64_t bytes);
};

}  // namespace Vestan::Pack
