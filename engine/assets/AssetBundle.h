#pragma once

#include <typeindex>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetKind.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {

class AssetBundleRequest;
class BundleFile;

// One bundle (format in BundleFormat.h) opened inside a file at a byte offset. Opening reads
// only the header and the asset table; an asset's bytes are read when it is loaded, through
// the bundle's open file handle (one positioned read per load).
//
// Open bundles belong to a class-wide registry: LoadFromFile hands out a weak handle, and
// Unload destroys the bundle object, so every handle to it reads as none afterwards. No two
// open bundles may share a name.
class AssetBundle : public Object {
 public:
  // Opens the bundle that starts at offset inside the file. None, with an error line naming
  // the file and the reason, for a missing file, a bad magic, a truncated table, an entry
  // outside the bundle or a second bundle of an open bundle's name.
  static Ref<AssetBundle> LoadFromFile(const std::filesystem::path& path, uint64_t offset = 0,
                                       BundleFile::Links links = BundleFile::Links::Follow);
  static std::vector<Ref<AssetBundle>> GetAllLoadedAssetBundles();
  // The open bundle of that name, or none.
  static Ref<AssetBundle> Find(std::string_view bundleName);
  static void UnloadAllAssetBundles(bool unloadAllLoadedObjects);

  ~AssetBundle() override;

  // Asset names in table order, lower-case.
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view assetName) const;
  std::optional<AssetKind> GetAssetKind(std::string_view assetName) const;

  // Loads an asset (names match in lower case). None when the name is missing or holds
  // another kind; none and an error line when the bytes cannot be read or do not decode.
  // Loading the same asset again returns the same object while it is alive.
  std::shared_ptr<Asset> LoadAsset(std::string_view assetName, AssetKind kind);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view assetName) {
    return std::static_pointer_cast<T>(LoadAsset(assetName, T::kKind));
  }
  // An asset of any kind by name, from this bundle or else the first other open bundle that
  // holds it; none when no open bundle does. Documents loaded from this bundle resolve their
  // asset references with it.
  std::shared_ptr<Asset> ResolveAsset(std::string_view assetName);
  // The same, as the asset type a field wants when that type names a kind (a picture asked for
  // as a Sprite is its whole-picture sprite); other types take the stored kind.
  std::shared_ptr<Asset> ResolveAsset(std::string_view assetName, std::type_index wanted);
  // Starts a load that completes on a later frame; the bytes are read then.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view assetName, AssetKind kind);

  // The raw payload of an asset, read now; none when missing (silently) or unreadable (logged).
  std::optional<std::vector<uint8_t>> LoadAssetBytes(std::string_view assetName);

  // Closes the bundle and destroys this object (handles read as none). With
  // unloadAllLoadedObjects the assets loaded from it are destroyed too (see Asset::Destroy);
  // otherwise they stay usable and are freed later like any other unused asset.
  void Unload(bool unloadAllLoadedObjects);

  const std::filesystem::path& FilePath() const { return path_; }
  uint64_t FileOffset() const { return offset_; }

 private:
  struct Entry {
    std::string name;
    AssetKind kind;
    uint64_t offset;  // from the bundle's first byte
    uint64_t length;
  };
  using Index = std::unordered_map<std::string_view, size_t>;  // keys view entries_' names

  AssetBundle(std::string name, std::filesystem::path path, uint64_t offset, std::unique_ptr<BundleFile> file,
              std::vector<Entry> entries, Index index);
  const Entry* FindEntry(std::string_view lowerName) const;
  std::shared_ptr<Asset> Cached(const std::string& lowerName) const;
  std::shared_ptr<Asset> WholePictureSprite(const std::string& lowerName);
  void ErrorLoading(const Entry& entry, std::string_view reason) const;
  // The bundle (this one first) holding the name, of the kind if given.
  AssetBundle* Holder(const std::string& lowerName, std::optional<AssetKind> kind);
  std::shared_ptr<Asset> ResolveReference(const Entry& from, std::string_view name, AssetKind kind);
  void DestroyLoadedAssets();

  std::filesystem::path path_;
  uint64_t offset_;
  std::unique_ptr<BundleFile> file_;
  std::vector<Entry> entries_;
  Index index_;
  std::unordered_map<std::string, std::weak_ptr<Asset>> loaded_;
  // A picture asked for as a sprite: the whole picture, made from its texture on first ask.
  std::unordered_map<std::string, std::weak_ptr<Asset>> wholeSprites_;
};

}  // namespace Engine
