#include "shell/core/Loader.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/AssetName.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/net/Url.h"
#include "engine/platform/Paths.h"
#include "engine/script/ScriptDomain.h"
#include "shell/core/AssetBundleLoader.h"

namespace Vestan::Core {

namespace fs = std::filesystem;
using Engine::Log;

std::string Loader::AssetBundlePrefix = "app/";
std::string Loader::AssetRoot = "Assets/App/";
std::string Loader::PathOfPrefab = "Prefabs/";
std::string Loader::PathOfText = "Configs/";
std::string Loader::PathOfBinary = "Configs/";
std::string Loader::PathOfFont = "Fonts/";
std::string Loader::PathOfAudio = "Audios/";
std::string Loader::PathOfMaterial = "Publics/Materials/";
std::string Loader::PathOfSpriteAtlas = "Atlas/";
std::string Loader::PathOfSprite = "Arts/";
std::string Loader::PathOfTexture2D = "Arts/";
std::string Loader::WebCache = "WebCache";
std::unordered_map<std::string, std::shared_ptr<Engine::Asset>> Loader::tempCache;
std::unordered_map<std::string, std::shared_ptr<Engine::SpriteAtlas>> Loader::cacheSpriteAtlas;
std::shared_ptr<Engine::Sprite> Loader::emptySprite;
Engine::Ref<Loader> Loader::_inst;
bool Loader::_inited = false;

// The class-wide fields are plain members, so their reset is registered when the program
// starts rather than on first use.
const bool Loader::_registered = Engine::ResetRegistry::Add("Loader", [] {
  AssetBundlePrefix = "app/";
  AssetRoot = "Assets/App/";
  PathOfPrefab = "Prefabs/";
  PathOfText = "Configs/";
  PathOfBinary = "Configs/";
  PathOfFont = "Fonts/";
  PathOfAudio = "Audios/";
  PathOfMaterial = "Publics/Materials/";
  PathOfSpriteAtlas = "Atlas/";
  PathOfSprite = "Arts/";
  PathOfTexture2D = "Arts/";
  WebCache = "WebCache";
  tempCache.clear();
  cacheSpriteAtlas.clear();
  emptySprite.reset();
  _inst = nullptr;
  _inited = false;
});

void Loader::Init() {
  if (_inited) return;
  _inited = true;
  Engine::SpriteAtlasManager::AddAtlasRequestHandler(
      [](const std::string& tag, Engine::SpriteAtlasManager::AtlasCallback callback) {
        AtlasRequested(tag, std::move(callback));
      });
  const fs::path& data = Engine::Paths::dataFolder();
  if (data.empty()) {
    Log::Warning("[Loader] no data folder is set: the web cache folder is not made");
    return;
  }
  std::error_code ec;
  fs::create_directories(data / WebCache, ec);
  if (ec) Log::ErrorFormat("[Loader] cannot make the web cache folder {0}: {1}", (data / WebCache).string(), ec.message());
}

void Loader::AtlasRequested(const std::string& tag, Engine::SpriteAtlasManager::AtlasCallback callback) {
  // The typed atlas load answers here once it exists; until then no atlas can be found.
  Log::Warning("Fail to atlasRequested: " + tag);
  callback(nullptr);
}

Engine::Ref<Engine::AssetBundle> Loader::OpenBundleOf(const std::string& path,
                                                      const std::optional<std::string>& assetBundleName,
                                                      bool needsComponent, std::string& assetName) {
  if (!AssetBundleLoader::IsUsing) return nullptr;
  if (needsComponent && !_inst)
    throw LoaderError("cannot load \"" + path + "\" asynchronously: no Loader component is alive");
  // The request is the prefix and the path without its extension, other dots as "_".
  std::string request = AssetBundlePrefix;
  if (assetBundleName) {
    request += *assetBundleName;
  } else {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
      throw LoaderError("cannot derive a bundle from \"" + path + "\": the path has no extension and no bundle is named");
    request.append(path, 0, dot);
    std::replace(request.begin() + static_cast<std::ptrdiff_t>(AssetBundlePrefix.size()), request.end(), '.', '_');
  }
  Engine::Ref<Engine::AssetBundle> bundle = AssetBundleLoader::Instance().Load(request);
  if (!bundle) return nullptr;
  assetName = AssetRoot;
  assetName += path;
  assetName = Engine::AssetName::Lower(assetName);
  return bundle;
}

std::optional<std::string> Loader::LoadText(const std::string& name, const std::string& extension) {
  auto asset = Load<Engine::TextAsset>(PathOfText + name + extension);
  if (!asset) return std::nullopt;
  return asset->text();
}

std::optional<std::vector<uint8_t>> Loader::LoadBinary(const std::string& name, const std::string& extension) {
  auto asset = Load<Engine::TextAsset>(PathOfBinary + name + extension);
  if (!asset) return std::nullopt;
  auto bytes = asset->bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string Loader::ToPath(const std::string& uri) {
  // Index 8 lies past "https://", so the first "/" from there ends the host.
  size_t slash = uri.find('/', 8);
  if (slash == std::string::npos)
    throw LoaderError("cannot map \"" + uri + "\" to a web cache file: it has no path after its host");
  return (Engine::Paths::dataFolder() / WebCache / Engine::Url::Escape(std::string_view(uri).substr(slash))).string();
}

void Loader::Free(float keepTime) {
  if (!AssetBundleLoader::IsUsing) return;
  // Frame times are sums of deltas: the slack keeps an open at 0 s idle for 3 s at the "3 s" frame.
  if (AssetBundleLoader::LoadTime() <= Engine::Time::time() - keepTime + 1e-6)
    AssetBundleLoader::Instance().UnLoadAll(std::nullopt, false);
}

void Loader::GC() {
  Engine::ScriptDomain* domain = Engine::ScriptDomain::Current();
  if (domain && domain->IsOpen()) lua_gc(domain->State(), LUA_GCCOLLECT);
}

void Loader::Awake() {
  _inst = this;
  Init();
}

void Loader::OnEnable() {
  if (intervalOfUnloadBundle > 0)
    _unloadBundleTimer = InvokeRepeating([this] { UnloadAssetBundles(); }, intervalOfUnloadBundle, intervalOfUnloadBundle);
  if (intervalOfUnloadAssets > 0)
    _unloadAssetsTimer = InvokeRepeating([this] { UnloadUnusedAssets(); }, intervalOfUnloadAssets, intervalOfUnloadAssets);
}

void Loader::OnDisable() {
  _unloadBundleTimer.Cancel();
  _unloadAssetsTimer.Cancel();
}

void Loader::OnDestroy() {
  // A newer Loader may have taken over.
  if (_inst.Get() == this) _inst = nullptr;
}

void Loader::UnloadAssetBundles() { Free(3); }

void Loader::UnloadUnusedAssets() {
  tempCache.clear();
  Engine::Resources::UnloadUnusedAssets();
  if (useGC) GC();
}

}  // namespace Vestan::Core
