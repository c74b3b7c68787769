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
  };
  struct Font {
    std::string name;
    uint64_t sourceBytes = 0;
    uint64_t packedBytes = 0;  // subset, with its fallbacks' names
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

  // A screenful: totals, one line per pack, the largest bundles, where the outputs are.
  std::string Format() const;
  static std::string Bytes(uint64_t bytes);
};

}  // namespace Vestan::Pack
