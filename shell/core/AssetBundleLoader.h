#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleNames.h"
#include "engine/core/Error.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "shell/core/AssetCollection.h"

namespace Vestan::Core {

// The content store cannot start (no platform, no manifest bundle) or was used before it did.
class AssetBundleLoaderError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

// The single store of open asset bundles. It finds pack files in the two content folders,
// starts from the list of packs the update flow hands it, loads the platform's bundle manifest
// and opens bundles by name on demand, with the bundles they depend on, keeping each until it
// is unloaded.
class AssetBundleLoader : public Engine::Object {
 public:
  using BundleMap = std::unordered_map<std::string, Engine::Ref<Engine::AssetBundle>>;

  // An empty store with no folders.
  AssetBundleLoader() = default;

  // The single instance, made on first use with the shipped folder and the data folder.
  static AssetBundleLoader& Instance();

  // The content store is in use; when false the loader loads nothing.
  static bool IsUsing;
  // The platform name, also the key of the platform's manifest bundle in the pack index.
  static std::optional<std::string> Platform;
  // The content version, kept for the script; the store does not use it.
  static std::optional<std::string> Version;
  // The frame time (seconds) of the most recent bundle open.
  static double LoadTime() { return _loadTime; }

  std::string dir;                                   // the shipped folder
  std::string downloadDir;                           // the data folder
  std::shared_ptr<Engine::BundleManifest> manifest;  // none until Startup has loaded it
  // Every bundle name of the manifest, in its order; the manifest's own list, not a copy.
  std::shared_ptr<const Engine::BundleNames> abNames;
  BundleMap abMap;                                   // open bundles by resolved name; an entry may hold none
  std::shared_ptr<AssetCollection> assetCollection;  // the pack index of the current start-up
  // Handed to every new pack index: told the path of a pack one of whose bundles is damaged.
  std::function<void(const std::string& packFile)> onDamagedPack;

  // downloadDir when true, dir when false.
  const std::string& GetPath(bool isDownload) const { return isDownload ? downloadDir : dir; }
  // The data-folder path of the file if it exists there, else the shipped-folder path if it
  // exists there, else none. A name that is absolute or climbs out with ".." is refused (none
  // and an error line): the names come from update manifests.
  std::optional<std::string> SearchFile(const std::string& filename) const;

  // Builds a fresh pack index from the packs (in priority order), loads the platform's bundle
  // manifest and calls onLoaded, all before returning; open bundles stay open. Throws (the pack
  // index's DescriptionFileError, or AssetBundleLoaderError for a missing manifest) without
  // calling onLoaded, and then the index and manifest of the previous start-up stay in place.
  void Startup(const std::vector<std::string>& files, const std::function<void()>& onLoaded = nullptr);

  // The open bundle for the name (resolved by GetName), opening its dependencies and itself as
  // needed; none before Startup or when it cannot be opened. Bundles this call opened are added
  // to loads when given.
  Engine::Ref<Engine::AssetBundle> Load(const std::string& bundleName, bool forceCheckDependencies = false,
                                        BundleMap* loads = nullptr);
  // The name lower-cased and cut back at "/" to the nearest bundle of the manifest (or to its
  // first part when none matches; a leading "/" is never cut). Throws AssetBundleLoaderError
  // before Startup.
  std::string GetName(const std::string& bundleName) const;
  // Opens the bundle of that exact name from the pack index, logging the open.
  Engine::Ref<Engine::AssetBundle> LoadAssetBundle(const std::string& bundleName);
  // Opens a single-bundle file (a prefix of the resolved name's UTF-8 length + 1 bytes, then
  // the bundle) from the data folder; a relative filename is taken inside the data folder.
  Engine::Ref<Engine::AssetBundle> LoadFromFile(const std::string& bundleName, const std::string& filename);
  // Unloads the open bundle of that (resolved) name; true if there was one.
  bool UnLoad(const std::string& bundleName, bool unloadAllLoadedObjects);
  // Unloads every open bundle whose name starts with dir (case-sensitive; all when absent);
  // returns how many.
  int UnLoadAll(const std::optional<std::string>& dir, bool unloadAllLoadedObjects);
  // Loads the platform's manifest from the current pack index and sets abNames. Throws
  // AssetBundleLoaderError when there is no platform, no manifest bundle or no manifest in it.
  std::shared_ptr<Engine::BundleManifest> LoadAssetBundleManifest();

 private:
  static double _loadTime;
  static const bool _registered;
};

}  // namespace Vestan::Core
