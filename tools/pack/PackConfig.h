#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/TextureSettings.h"

namespace Vestan::Pack {

// One bundle the configuration declares: a folder or a single file below Assets/.
struct BundleSpec {
  std::string path;     // as written, below Assets/ ("App/Arts/Icons")
  std::string name;     // the store's name for it ("app/arts/icons")
  bool isFile = false;  // a single file rather than a folder
  bool web = false;     // also written as a single-bundle file for LoadFromWeb
  // How the bundle's pictures sample past their edges; Repeat for tiling pictures.
  Engine::TextureWrapMode wrap = Engine::TextureSettings{}.wrap;
};

// One pack file and the bundles it carries, in mounting order.
struct PackSpec {
  std::string file;                  // relative path; "/" separated
  std::string ver;                   // entry version
  bool shipped = true;               // packaged with the app (else only on the update server)
  std::vector<std::string> bundles;  // bundle names, in the order they are laid out
};

// The packer's configuration file (pack.json at the top of the content folder).
struct PackConfig {
  std::string platform = "Android";
  std::string version;
  std::string shippedVersion;  // the shipped manifest's version; the content version when not given
  std::optional<std::string> downloadRoot;
  std::optional<std::string> updateURL;
  std::string tag = "_";
  int fileKeyLength = 16;
  // The file an update build (--previous) puts the new and changed bundles into; "[ver]" stands
  // for the content version.
  std::string updatePack = "updates/[ver]/update.pack";
  std::vector<BundleSpec> bundles;
  std::vector<PackSpec> packs;

  // Reads and checks a configuration against the content folder; throws PackError naming the
  // file and the problem. Checks that need the sources (missing folders) are made here too.
  static PackConfig Load(const std::filesystem::path& file, const std::filesystem::path& contentDir);
  static PackConfig Parse(const nlohmann::json& json, const std::string& source,
                          const std::filesystem::path& contentDir);

  const BundleSpec* FindBundle(const std::string& name) const;
  // updatePack with the version filled in.
  std::string UpdatePackFile() const;

  // The store's bundle name for a folder or file below Assets/: lower case, the file's extension
  // dropped, other dots as "_" (the way the loader turns a path into a bundle request).
  static std::string BundleNameOfFolder(const std::string& path);
  static std::string BundleNameOfFile(const std::string& path);
};

}  // namespace Vestan::Pack
