#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetKind.h"
#include "tools/pack/PackConfig.h"

namespace Vestan::Pack {

// One asset as it will stand in its bundle.
struct CatalogAsset {
  std::string name;            // lower-case asset name ("assets/app/arts/coin.png")
  std::string displayPath;     // the source as written on disk, for messages
  std::filesystem::path file;  // the source file
  Engine::AssetKind kind;
  std::string bundle;
  std::optional<std::string> payload;   // made by the packer, or a small file kept from the scan; else read at write
  std::vector<std::string> references;  // asset names it refers to, as stored
  uint64_t size = 0;                    // the source file's size when it was scanned
};

// Everything below Assets/: each file assigned to its bundle the way the content store resolves
// names, documents read and their references checked and written in canonical form, fonts
// subset to the characters the content uses and given their fallbacks (Name.fontsettings
// beside Name.ttf, see FontSettings).
class ContentCatalog {
 public:
  // Throws PackError for an unknown extension, a file in no bundle, a source that does not read
  // or parse, a reference to an asset that is not in the content, or two names equal in lower case.
  static ContentCatalog Scan(const std::filesystem::path& contentDir, const PackConfig& config);

  const std::vector<CatalogAsset>& assets() const { return assets_; }
  // The assets of a bundle, ordered by name.
  std::vector<const CatalogAsset*> AssetsOf(const std::string& bundle) const;
  // Every bundle's assets, ordered by name, in one pass over the catalog.
  std::map<std::string, std::vector<const CatalogAsset*>> AssetsByBundle() const;
  const CatalogAsset* Find(const std::string& name) const;
  // The asset a document's reference names (any letter case), checked to be in the content and of
  // the expected kind; throws PackError naming displayPath and where. None, with a warning, for a
  // name outside Assets/.
  const CatalogAsset* Resolve(const std::string& reference, std::optional<Engine::AssetKind> expected,
                              const std::string& displayPath, const std::string& where) const;
  // The bytes stored for an asset: the payload the packer made, or the source file's bytes.
  static std::string PayloadOf(const CatalogAsset& asset);
  // The size of those bytes, as scanned (the source file is not read again).
  static uint64_t SizeOf(const CatalogAsset& asset);
  // Direct dependencies of every bundle that has assets: dependency -> the first reference that
  // makes it ("Assets/App/A/x.mat refers to assets/app/b/t.png").
  std::map<std::string, std::map<std::string, std::string>> Dependencies() const;

  // The bundle the store resolves a path below Assets/ to, as GetName does: the request cut back
  // at "/" until it names a bundle. None when no bundle encloses it.
  static std::optional<std::string> ResolveBundle(const std::string& relativePath,
                                                  const std::set<std::string>& bundleNames);

 private:
  struct SettingsFile {
    std::filesystem::path path;
    std::string displayPath;
  };
  void ReadDocuments();
  std::set<uint32_t> Characters(const std::filesystem::path& contentDir) const;
  void PrepareFonts(const std::filesystem::path& contentDir, const std::map<std::string, SettingsFile>& settingsFiles);

  std::vector<CatalogAsset> assets_;
  std::unordered_map<std::string, size_t> byName_;
};

}  // namespace Vestan::Pack
