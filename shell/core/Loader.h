#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <span>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Error.h"
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/script/MistakeLog.h"

namespace Vestan::Core {

// A load that cannot be made as asked (no bundle can be derived from the path, no Loader
// component for an asynchronous load, an address without a path, a cached entry of another
// type, an atlas group name without a folder).
class LoaderError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

// The asset facade: loads assets by short relative paths through the content store. All loads
// are class-wide; the component (on the persistent object "Game") closes idle bundles and
// sweeps unused assets on two repeating timers, and hosts the asynchronous loads.
//
// A path such as "Configs/notes.txt" becomes the bundle request AssetBundlePrefix + the path
// without its extension, other dots as "_" ("app/Configs/notes"), and the asset name
// AssetRoot + path in lower case ("assets/app/configs/notes.txt").
class Loader : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Loader";
  using TextCallback = std::function<void(std::string)>;
  using TextureCallback = std::function<void(std::shared_ptr<Engine::Texture2D>)>;
  // The bundle opened from a web file, or none.
  using BundleCallback = std::function<void(Engine::AssetBundle*)>;
  // The new instance, or none.
  using InstanceCallback = std::function<void(Engine::SceneObject*)>;
  template <class V>
  static void Fields(V& v) {
    v("intervalOfUnloadBundle", &Loader::intervalOfUnloadBundle);
    v("intervalOfUnloadAssets", &Loader::intervalOfUnloadAssets);
    v("useGC", &Loader::useGC);
  }

  // Configuration; the script may replace any of it at run time. Values come from Settings.
  static inline std::string AssetBundlePrefix, AssetRoot, PathOfPrefab, PathOfText, PathOfBinary, PathOfFont,
      PathOfAudio, PathOfMaterial, PathOfSpriteAtlas, PathOfSprite, PathOfTexture2D, WebCache;
  // Each setting once: its script name, its variable and its default. The start-up values, the
  // reset and the script's fields all walk this list.
  template <class V>
  static void Settings(V&& v) {
    v("AssetBundlePrefix", AssetBundlePrefix, "app/");
    v("AssetRoot", AssetRoot, "Assets/App/");
    v("PathOfPrefab", PathOfPrefab, "Prefabs/");
    v("PathOfText", PathOfText, "Configs/");
    v("PathOfBinary", PathOfBinary, "Configs/");
    v("PathOfFont", PathOfFont, "Fonts/");
    v("PathOfAudio", PathOfAudio, "Audios/");
    v("PathOfMaterial", PathOfMaterial, "Publics/Materials/");
    v("PathOfSpriteAtlas", PathOfSpriteAtlas, "Atlas/");
    v("PathOfSprite", PathOfSprite, "Arts/");
    v("PathOfTexture2D", PathOfTexture2D, "Arts/");
    v("WebCache", WebCache, "WebCache");  // inside the data folder
  }

  // Object templates and audio clips by relative path, until the unused-asset sweep.
  static std::unordered_map<std::string, std::shared_ptr<Engine::Asset>> tempCache;
  // Sprite atlases by atlas name, for the whole run.
  static std::unordered_map<std::string, std::shared_ptr<Engine::SpriteAtlas>> cacheSpriteAtlas;
  // The shared placeholder sprite, made when first needed.
  static std::shared_ptr<Engine::Sprite> emptySprite;

  // Component settings: the periods of the two timers in seconds (0 or less: off), read when
  // the component is enabled; useGC runs GC after each unused-asset sweep.
  float intervalOfUnloadBundle = 3;
  float intervalOfUnloadAssets = 60;
  bool useGC = false;

  // One-time set-up: registers the sprite-atlas request handler and makes the web cache folder.
  static void Init();
  // The platform name of the build, also the key of the platform's manifest bundle.
  static std::string GetPlatform() { return "Android"; }

  // Loads the asset of type T at the relative path (extension included). The bundle is
  // assetBundleName when given, else derived from the path. Without async: the asset, or none
  // when the store is not in use, the bundle cannot be opened or it has no such T. With async:
  // none at once, and async is called on a later frame with the asset or none (never when the
  // bundle cannot be opened). Throws LoaderError when the path has no "." and no bundle name
  // is given, or async is given while no Loader component is alive.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path,
                                 const std::optional<std::string>& assetBundleName = std::nullopt,
                                 std::function<void(std::shared_ptr<T>)> async = nullptr) {
    std::string assetName;
    Engine::Ref<Engine::AssetBundle> bundle = OpenBundleOf(path, assetBundleName, async != nullptr, assetName);
    if (!bundle) return nullptr;
    if (!async) {
      std::shared_ptr<T> asset = bundle->template LoadAsset<T>(assetName);
      if (!asset) WarnMissing(path, *bundle, assetName, T::kKind, Engine::MistakeLog::CalledFrom());
      return asset;
    }
    Loader* inst = _inst.Get();
    inst->StartRoutine(
        inst->LoadAsset<T>(bundle, path, std::move(assetName), std::move(async), Engine::MistakeLog::CalledFrom()));
    return nullptr;
  }

  // The frame routine of an asynchronous load: waits for the engine's load of the asset, then
  // calls callback once with it if it is a T, otherwise with none. calledFrom: the script line
  // that asked, for the warning about a missing asset.
  template <class T>
  Engine::Routine LoadAsset(Engine::Ref<Engine::AssetBundle> bundle, std::string path, std::string assetName,
                            std::function<void(std::shared_ptr<T>)> callback, std::string calledFrom) {
    std::shared_ptr<T> asset;
    if (bundle) {
      std::shared_ptr<Engine::AssetBundleRequest> request = bundle->LoadAssetAsync(assetName, T::kKind);
      co_await *request;
      asset = request->template GetAsset<T>();
      if (!asset && bundle) WarnMissing(path, *bundle, assetName, T::kKind, calledFrom);
    }
    if (callback) callback(std::move(asset));
  }

  // The text asset at PathOfText + name + extension: its text, or none.
  static std::optional<std::string> LoadText(const std::string& name, const std::string& extension);
  // The text asset at PathOfBinary + name + extension: its raw bytes, or none.
  static std::optional<std::vector<uint8_t>> LoadBinary(const std::string& name, const std::string& extension);
  // Whether the content holds that binary, without a warning when it does not: a probe of a name
  // that may be missing.
  static bool HasBinary(const std::string& name, const std::string& extension);

  // Typed loads by name (PathOf<kind> + name + extension); none when there is no such asset.
  // Templates and clips are kept in tempCache (misses too) until the unused-asset sweep; a
  // cached entry of another type throws LoaderError.
  static std::shared_ptr<Engine::ObjectTemplate> LoadPrefab(const std::string& name);
  static std::shared_ptr<Engine::Font> LoadFont(const std::string& name, const std::string& extension);
  static std::shared_ptr<Engine::AudioClip> LoadAudio(const std::string& name, const std::string& extension);
  static std::shared_ptr<Engine::Material> LoadMaterial(const std::string& name);
  // Kept in cacheSpriteAtlas by atlas name (misses too) for the whole run.
  static std::shared_ptr<Engine::SpriteAtlas> LoadSpriteAtlas(const std::string& name);
  static std::shared_ptr<Engine::Texture2D> LoadTexture2D(const std::string& name, const std::string& extension);

  // A new instance of the template named so (LoadPrefab), or none. It is named after the part
  // of name after its first "/" ("a/b/c" gives "b/c") and put under parent keeping its local
  // placement.
  static Engine::SceneObject* LoadGameObject(const std::string& name, Engine::Transform* parent = nullptr);
  static Engine::SceneObject* LoadGameObject(const std::shared_ptr<Engine::ObjectTemplate>& prefab,
                                             const std::string& name, Engine::Transform* parent = nullptr);
  // As LoadGameObject, but a template not in tempCache is loaded over later frames; onLoaded
  // (required: LoaderError without it) gets the instance, at once when the template is cached.
  // Never called when the load cannot start; called with none when parent was given and is gone.
  static void LoadGameObjectAsync(const std::string& name, Engine::Transform* parent, InstanceCallback onLoaded);

  // Names starting "ui" or "icon" (exact case) come from the atlas of their folder ("ui/shop/
  // coin" is sprite "coin" of atlas "ui_shop"); other names, and group names whose atlas is
  // missing, from PathOfSprite + name + extension. Never none: the placeholder "empty" stands
  // in for a missing sprite. A group name without "/" throws LoaderError.
  static std::shared_ptr<Engine::Sprite> LoadSprite(const std::string& name, const std::string& extension);
  // The shared placeholder: the engine's 4 by 4 white texture as a sprite named "empty".
  static std::shared_ptr<Engine::Sprite> LoadEmptySprite();
  // A new texture (RGBA32, no mipmaps) decoded from PNG or JPEG bytes; 4 by 4 when they do not decode.
  // With an account, its pixels count against it (MemoryLimitError when they do not fit).
  static std::shared_ptr<Engine::Texture2D> LoadTexture2D(std::span<const uint8_t> bytes,
                                                          std::shared_ptr<Engine::MemoryAccount> account = nullptr);

  // The web cache. A cached address calls success (when given) before returning and returns
  // true; otherwise the address is downloaded through the shared Network, saved to its cache
  // file, then success is called on a later frame (false is returned). fail gets the network's
  // error text. Cached files are used as they are. After a download, a failure to save or open
  // the file is logged (neither callback runs); on the cached road it reaches the caller.
  // With an account, the downloaded body counts against it while in memory (the script's cap).
  static bool LoadFromWeb(const std::string& uri, TextCallback success, TextCallback fail,
                          std::shared_ptr<Engine::MemoryAccount> account = nullptr);
  // As above; success gets the cached single-bundle file opened as bundleName. Without success
  // the file is still fetched but not opened.
  static bool LoadFromWeb(const std::string& uri, const std::string& bundleName, BundleCallback success,
                          TextCallback fail, std::shared_ptr<Engine::MemoryAccount> account = nullptr);
  // As above; success gets the cached picture as a new texture.
  static void LoadTexture2DFromWeb(const std::string& uri, TextureCallback success, TextCallback fail,
                                   std::shared_ptr<Engine::MemoryAccount> account = nullptr);

  // The video file to play: the data folder's "/video/" + name + extension when it exists
  // (an update delivered it), else the shipped folder's, unchecked.
  static std::string LoadVideoURL(const std::string& name, const std::string& extension);

  // The web cache file of an address: the data folder, WebCache, and the address from the
  // first "/" at or after index 8 (its path and query) URL-escaped into one file name (as
  // Engine::Url::Escape: "/" and the other reserved characters as "%" and two lower-case hex
  // digits, a blank as "+"). The host is not part of it. Throws LoaderError when there is no
  // such "/".
  static std::string ToPath(const std::string& uri);

  // Closes every open bundle (keeping the assets loaded from them) when the store is in use
  // and no bundle was opened in the last keepTime seconds.
  static void Free(float keepTime);
  // A full garbage collection of the managed heap: the current script domain's (nothing to
  // collect before one exists).
  void GC();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // An asset a template or scene document names, from the open bundle that holds it or else
  // from the bundle the store finds for its name (bundles close on timers between loads).
  static std::shared_ptr<Engine::Object> ResolveTemplateAsset(const std::string& name, std::type_index wanted);

 private:
  // The bundle for a load, opened through the store, and the asset name to load from it.
  static Engine::Ref<Engine::AssetBundle> OpenBundleOf(const std::string& path,
                                                       const std::optional<std::string>& assetBundleName,
                                                       bool needsComponent, std::string& assetName);
  // Warns (once per path) that the bundle has no asset of that name, or holds it as another
  // kind; quiet when it holds the kind asked (its load failed and said why).
  static void WarnMissing(const std::string& path, const Engine::AssetBundle& bundle, const std::string& assetName,
                          Engine::AssetKind wanted, std::string_view calledFrom);
  // The engine asks for an atlas that sprites name but that is not loaded.
  static void AtlasRequested(const std::string& tag, Engine::SpriteAtlasManager::AtlasCallback callback);
  // A tempCache load: the entry under the path, else the asset loaded now and kept (also none).
  template <class T>
  static std::shared_ptr<T> LoadCached(const std::string& path);
  // Saves a download to its cache file and hands the file on.
  static void SaveDownload(const std::string& path, const std::vector<uint8_t>& bytes,
                           const std::function<void(const std::string&)>& onCached);
  // The cache file of the address, handed to onCached now (true) or after a download.
  static bool FetchToCache(const std::string& uri, std::function<void(const std::string&)> onCached, TextCallback fail,
                           std::shared_ptr<Engine::MemoryAccount> account);

  // The two timer actions.
  void UnloadAssetBundles();
  void UnloadUnusedAssets();

  static Engine::Ref<Loader> _inst;  // the live component, if any
  static bool _inited;
  static const bool _registered;
  Engine::TimerHandle _unloadBundleTimer;
  Engine::TimerHandle _unloadAssetsTimer;
};

}  // namespace Vestan::Core
