#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/pack/PackSummary.h"

namespace Vestan::Pack {

struct PackProgress {
  size_t step = 0;   // 1-based
  size_t total = 0;
  std::string text;  // what is being made
};

struct PackOptions {
  std::filesystem::path contentDir;
  std::filesystem::path outputDir;
  std::filesystem::path configFile;    // empty: pack.json in the content folder
  std::optional<uint64_t> seed;        // file keys from the seed: the same input gives the same bytes
  std::optional<int> fileKeyLength;    // overrides the configuration's fileKeyLength
  std::string describeKey;             // empty: the build's description master key
  std::filesystem::path signKeyFile;   // Ed25519 private key (PEM); empty: manifests go unsigned
  std::function<void(const PackProgress&)> progress;
};

// Turns a content folder into what a shipped app and an update server need:
//   <out>/shipped/  update.txt, the shipped packs and their .des files, Shipped/ of the content
//   <out>/remote/   update.txt (the server's manifest), every pack and its .des file
// Given a signing key, the server's manifest is signed and the shipped one names the public key.
//   <out>/web/      single-bundle files, <bundle name>.bundle
// Everything is checked and laid out before the output folder is touched.
class Packer {
 public:
  explicit Packer(PackOptions options);
  // Throws PackError (or Engine::IOError for a failing disk) with the reason.
  PackSummary Run();

  // Marks an output folder as the packer's, so a later run may replace what it wrote there.
  static constexpr const char* OutputMarker = ".vestan-pack";

 private:
  PackOptions options_;
};

}  // namespace Vestan::Pack
