#include "shell/core/Loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetName.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/net/Url.h"
#include "engine/platform/ContentFiles.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "engine/script/ScriptDomain.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/TemplatePrototypes.h"
#include "shell/net/Network.h"
#include "shell/utils/FileUtil.h"

namespace Vestan::Core {

namespace fs = std::filesystem;
using Engine::Log;

namespace {
// A web cache file, read without following a link swapped in for it after its name was checked.
std::vector<uint8_t> ReadCacheFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw Engine::IOError("cannot read " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok) {
    uint8_t block[64 * 1024];
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  if (!ok) throw Engine::IOError("cannot read " + path + ": not a readable file");
  return bytes;
}

// "a/b/c" gives "b/c": only the first folder level is dropped.
std::string InstanceName(const std::string& name) {
  size_t slash = name.find('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

// The key here is the full relative path with its extension, while cacheSpriteAtlas uses the bare
// atlas name.
std::unordered_map<std::string, std::shared_ptr<Engine::Asset>> Loader::tempCache;
std::unordered_map<std::string, std::shared_ptr<Engine::SpriteAtlas>> Loader::cacheSpriteAtlas;
std::shared_ptr<Engine::Sprite> Loader::emptySprite;
Engine::Ref<Loader> Loader::_inst;
bool Loader::_inited = false;

namespace {
void SetDefaults() {
  // The lambda writes through the reference that Settings passes, so a new entry in that list gets
  // its start-up value and its reset without a change here.
  Loader::Settings([](const char*, std::string& setting, const char* value) { setting = value; });
}
}  // namespace

// The class-wide fields are plain members, so their values and their reset are set when the
// program starts rather than on first use (the settings, defined inline in the header, are made
// before this line runs).
const bool Loader::_registered = (SetDefaults(), Engine::ResetRegistry::Add("Loader", [] {
                                    SetDefaults();
                                    tempCache.clear();
                                    cacheSpriteAtlas.clear();
                                    emptySprite.reset();
                                    _inst = nullptr;
                                    _inited = false;
                                  }));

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
  if (ec)
    Log::ErrorFormat("[Loader] cannot make the web cache folder {0}: {1}", (data / WebCache).string(), ec.message());
}

void Loader::AtlasRequested(const std::string& tag, Engine::SpriteAtlasManager::AtlasCallback callback) {
  std::shared_ptr<Engine::SpriteAtlas> atlas = LoadSpriteAtlas(tag);
  if (!atlas) Log::Warning("Fail to atlasRequested: " + tag);
  // The callback also runs after a miss, with null, so the request still gets an answer.
  callback(std::move(atlas));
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
      throw LoaderError("cannot derive a bundle from \"" + path +
                        "\": the path has no extension and no bundle is named");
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

void Loader::WarnMissing(const std::string& path, const Engine::AssetBundle& bundle, const std::string& assetName,
                         Engine::AssetKind wanted, std::string_view calledFrom) {
  std::optional<Engine::AssetKind> held = bundle.GetAssetKind(assetName);
  if (held == wanted) return;
  std::string text = held ? Log::Format("[Loader] '{0}' in bundle {1} is a {2}, not a {3}", path, bundle.GetName(),
                                        Engine::AssetKindName(*held), Engine::AssetKindName(wanted))
                          : Log::Format("[Loader] no asset '{0}' in bundle {1}", path, bundle.GetName());
  Engine::MistakeLog::Write(Engine::LogLevel::Warning, "asset", path, text, calledFrom);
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
  // The bytes are copied, so the result does not depend on how long the asset lives.
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Loader::HasBinary(const std::string& name, const std::string& extension) {
  std::string assetName;
  Engine::Ref<Engine::AssetBundle> bundle = OpenBundleOf(PathOfBinary + name + extension, std::nullopt, false, assetName);
  return bundle && bundle->GetAssetKind(assetName) == Engine::TextAsset::kKind;
}

template <class T>
std::shared_ptr<T> Loader::LoadCached(const std::string& path) {
  if (auto it = tempCache.find(path); it != tempCache.end()) {
    const std::shared_ptr<Engine::Asset>& entry = it->second;
    if (!entry || entry->IsDestroyed()) return nullptr;
    if (entry->Kind() != T::kKind)
      throw LoaderError("\"" + path + "\" is cached as a " + std::string(Engine::AssetKindName(entry->Kind())) +
                        ", not a " + std::string(Engine::AssetKindName(T::kKind)));
    return std::static_pointer_cast<T>(entry);
  }
  std::shared_ptr<T> asset = Load<T>(path);
  tempCache[path] = asset;
  return asset;
}

std::shared_ptr<Engine::ObjectTemplate> Loader::LoadPrefab(const std::string& name) {
  // LoadGameObjectAsync builds the same key by hand; the two must stay identical, or it would miss
  // templates that were cached here.
  return LoadCached<Engine::ObjectTemplate>(PathOfPrefab + name + ".prefab");
}

std::shared_ptr<Engine::Font> Loader::LoadFont(const std::string& name, const std::string& extension) {
  return Load<Engine::Font>(PathOfFont + name + extension);
}

std::shared_ptr<Engine::AudioClip> Loader::LoadAudio(const std::string& name, const std::string& extension) {
  return LoadCached<Engine::AudioClip>(PathOfAudio + name + extension);
}

std::shared_ptr<Engine::Material> Loader::LoadMaterial(const std::string& name) {
  return Load<Engine::Material>(PathOfMaterial + name + ".mat");
}

std::shared_ptr<Engine::SpriteAtlas> Loader::LoadSpriteAtlas(const std::string& name) {
  // LoadSprite and the engine's atlas requests both come through here, so they share one atlas
  // object per name. The unused-asset sweep does not clear this map, and a null entry is returned
  // like any other.
  if (auto it = cacheSpriteAtlas.find(name); it != cacheSpriteAtlas.end()) return it->second;
  std::shared_ptr<Engine::SpriteAtlas> atlas = Load<Engine::SpriteAtlas>(PathOfSpriteAtlas + name + ".spriteatlas");
  cacheSpriteAtlas[name] = atlas;
  return atlas;
}

std::shared_ptr<Engine::Texture2D> Loader::LoadTexture2D(const std::string& name, const std::string& extension) {
  return Load<Engine::Texture2D>(PathOfTexture2D + name + extension);
}

Engine::SceneObject* Loader::LoadGameObject(const std::string& name, Engine::Transform* parent) {
  return LoadGameObject(LoadPrefab(name), name, parent);
}

Engine::SceneObject* Loader::LoadGameObject(const std::shared_ptr<Engine::ObjectTemplate>& prefab,
                                            const std::string& name, Engine::Transform* parent) {
  if (!prefab || prefab->IsDestroyed()) return nullptr;
  const Engine::SceneObject* prototype = nullptr;
  try {
    prototype = &TemplatePrototypes::Of(prefab, &ResolveTemplateAsset);
  } catch (const Engine::Error& e) {
    Log::ErrorFormat("[Loader] cannot instantiate {0}: {1}", name, e.what());
    return nullptr;
  }
  Engine::SceneObject* instance = Engine::World::Current().Instantiate(*prototype, parent, false);
  instance->SetName(InstanceName(name));
  return instance;
}

void Loader::LoadGameObjectAsync(const std::string& name, Engine::Transform* parent, InstanceCallback onLoaded) {
  if (!onLoaded) throw LoaderError("LoadGameObjectAsync(\"" + name + "\") needs an onLoaded callback");
  std::string path = PathOfPrefab + name + ".prefab";
  if (auto it = tempCache.find(path); it != tempCache.end()) {
    onLoaded(LoadGameObject(std::dynamic_pointer_cast<Engine::ObjectTemplate>(it->second), name, parent));
    return;
  }
  Engine::Ref<Engine::Transform> parentRef(parent);
  bool wantsParent = parent != nullptr;
  Load<Engine::ObjectTemplate>(path, std::nullopt,
                               [path, name, parentRef, wantsParent,
                                onLoaded = std::move(onLoaded)](std::shared_ptr<Engine::ObjectTemplate> prefab) {
                                 tempCache[path] = prefab;
                                 Engine::Transform* under = parentRef.Get();
                                 if (wantsParent && !under) {
                                   // Placing it at the top instead would leave a stray object in the scene.
                                   Log::WarningFormat(
                                       "[Loader] {0} loaded after its parent was destroyed: no instance is made", name);
                                   onLoaded(nullptr);
                                   return;
                                 }
                                 onLoaded(LoadGameObject(prefab, name, under));
                               });
}

std::shared_ptr<Engine::Object> Loader::ResolveTemplateAsset(const std::string& name, std::type_index wanted) {
  std::string lower = Engine::AssetName::Lower(name);
  // Bundles that are already open are searched first, and the first one that contains the name
  // wins; the store is asked to open one only after that.
  for (const Engine::Ref<Engine::AssetBundle>& bundle : Engine::AssetBundle::GetAllLoadedAssetBundles())
    if (bundle && bundle->Contains(lower)) return bundle->ResolveAsset(lower, wanted);
  // Asset names are "assets/" + the path of the file; its bundle is found as for any path.
  constexpr std::string_view root = "assets/";
  if (!AssetBundleLoader::IsUsing || !lower.starts_with(root)) return nullptr;
  // "assets/app/arts/box.v2.mat" becomes the request "app/arts/box_v2". AssetBundlePrefix is not
  // added, because the folder after "assets/" is already part of the name.
  std::string request = lower.substr(root.size());
  if (size_t dot = request.rfind('.'); dot != std::string::npos) request.erase(dot);
  std::replace(request.begin(), request.end(), '.', '_');
  Engine::Ref<Engine::AssetBundle> bundle = AssetBundleLoader::Instance().Load(request);
  return bundle ? bundle->ResolveAsset(lower, wanted) : nullptr;
}

std::shared_ptr<Engine::Sprite> Loader::LoadSprite(const std::string& name, const std::string& extension) {
  if (name.starts_with("ui") || name.starts_with("icon")) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos)
      throw LoaderError("LoadSprite(\"" + name + "\"): a name of the ui and icon groups is <atlas folder>/<sprite>");
    std::string atlasName = name.substr(0, slash);
    std::replace(atlasName.begin(), atlasName.end(), '/', '_');
    if (std::shared_ptr<Engine::SpriteAtlas> atlas = LoadSpriteAtlas(atlasName)) {
      std::shared_ptr<Engine::Sprite> sprite = atlas->GetSprite(std::string_view(name).substr(slash + 1));
      if (sprite) return sprite;
      Engine::MistakeLog::Warn("asset", name,
                               Log::Format("[Loader] no sprite '{0}' in atlas {1}: the placeholder stands in",
                                           name.substr(slash + 1), atlasName));
      return LoadEmptySprite();
    }
  }
  std::shared_ptr<Engine::Sprite> sprite = Load<Engine::Sprite>(PathOfSprite + name + extension);
  return sprite ? sprite : LoadEmptySprite();
}

std::shared_ptr<Engine::Sprite> Loader::LoadEmptySprite() {
  // Every caller gets the same sprite object, so a change made to it shows wherever the
  // placeholder is used.
  if (!emptySprite) {
    emptySprite = Engine::Sprite::Create(Engine::Texture2D::whiteTexture(), Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    emptySprite->SetName("empty");
  }
  return emptySprite;
}

std::shared_ptr<Engine::Texture2D> Loader::LoadTexture2D(std::span<const uint8_t> bytes,
                                                         std::shared_ptr<Engine::MemoryAccount> account) {
  auto texture = std::make_shared<Engine::Texture2D>(4, 4, Engine::TextureFormat::RGBA32, false, std::move(account));
  texture->LoadImage(bytes);
  return texture;
}

void Loader::SaveDownload(const std::string& path, const std::vector<uint8_t>& bytes,
                          const std::function<void(const std::string&)>& onCached) {
  // Saving comes first because onCached opens the file by its path; if Save throws, onCached does
  // not run.
  Utils::FileUtil::Save(path, bytes);
  if (onCached) onCached(path);
}

bool Loader::FetchToCache(const std::string& uri, std::function<void(const std::string&)> onCached, TextCallback fail,
                          std::shared_ptr<Engine::MemoryAccount> account) {
  // Resolved and checked like every file name of the script's: a link left in the data folder
  // leads nowhere outside it.
  std::string path = Engine::ContentFiles::ForWrite(ToPath(uri));
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    if (onCached) onCached(path);
    return true;
  }
  // The network runs the callbacks guarded: a failing save or open is logged there.
  Network::SharedNetwork()->Load(
      uri, [path, onCached = std::move(onCached)](std::vector<uint8_t> bytes) { SaveDownload(path, bytes, onCached); },
      std::move(fail), std::move(account));
  return false;
}

bool Loader::LoadFromWeb(const std::string& uri, TextCallback success, TextCallback fail,
                         std::shared_ptr<Engine::MemoryAccount> account) {
  std::function<void(const std::string&)> onCached;
  if (success) onCached = [success = std::move(success)](const std::string& path) { success(path); };
  return FetchToCache(uri, std::move(onCached), std::move(fail), std::move(account));
}

bool Loader::LoadFromWeb(const std::string& uri, const std::string& bundleName, BundleCallback success,
                         TextCallback fail, std::shared_ptr<Engine::MemoryAccount> account) {
  std::function<void(const std::string&)> onCached;
  if (success) {
    onCached = [bundleName, success = std::move(success)](const std::string& path) {
      success(AssetBundleLoader::Instance().LoadFromFile(bundleName, path).Get());
    };
  }
  return FetchToCache(uri, std::move(onCached), std::move(fail), std::move(account));
}

void Loader::LoadTexture2DFromWeb(const std::string& uri, TextureCallback success, TextCallback fail,
                                  std::shared_ptr<Engine::MemoryAccount> account) {
  std::function<void(const std::string&)> onCached;
  if (success) {
    onCached = [success = std::move(success)](const std::string& path) { success(LoadTexture2D(ReadCacheFile(path))); };
  }
  FetchToCache(uri, std::move(onCached), std::move(fail), std::move(account));
}

std::string Loader::LoadVideoURL(const std::string& name, const std::string& extension) {
  // The leading "/" is why the folders are joined as strings below: the path operator would treat
  // this as an absolute path on Android and drop the folder.
  std::string relative = "/video/" + name + extension;
  std::string updated = Engine::Paths::dataFolder().string() + relative;
  std::error_code ec;
  if (fs::exists(updated, ec)) return updated;
  return Engine::Paths::shippedFolder().string() + relative;
}

std::string Loader::ToPath(const std::string& uri) {
  // Index 8 lies past "https://", so the first "/" from there ends the host.
  size_t slash = uri.find('/', 8);
  if (slash == std::string::npos)
    throw LoaderError("cannot map \"" + uri + "\" to a web cache file: it has no path after its host");
  // Escaping turns "/img/a" into "%2fimg%2fa", one file name without folders. A raw leading "/"
  // would make the path absolute and discard the data folder and WebCache.
  return (Engine::Paths::dataFolder() / WebCache / Engine::Url::Escape(std::string_view(uri).substr(slash))).string();
}

// The idle time belongs to the store as a whole, not to each bundle: with keepTime 3 and opens at
// 10 s and 12 s, nothing closes before 15 s, and then all bundles close together.
void Loader::Free(float keepTime) {
  if (!AssetBundleLoader::IsUsing) return;
  // Frame times are sums of deltas: the slack keeps an open at 0 s idle for 3 s at the "3 s" frame.
  if (AssetBundleLoader::LoadTime() <= Engine::Time::time() - keepTime + 1e-6)
    AssetBundleLoader::Instance().UnLoadAll(std::nullopt, false);
}

void Loader::GC() {
  Engine::ScriptDomain* domain = Engine::ScriptDomain::Current();
  // LUA_GCCOLLECT runs a full cycle before it returns, so the caller waits for it.
  if (domain && domain->IsOpen()) lua_gc(domain->State(), LUA_GCCOLLECT);
}

void Loader::Awake() {
  // The latest Loader to awake becomes the host of asynchronous loads, even if an earlier one is
  // still alive.
  _inst = this;
  Init();
}

void Loader::OnEnable() {
  if (intervalOfUnloadBundle > 0)
    _unloadBundleTimer =
        InvokeRepeating([this] { UnloadAssetBundles(); }, intervalOfUnloadBundle, intervalOfUnloadBundle);
  if (intervalOfUnloadAssets > 0)
    _unloadAssetsTimer =
        InvokeRepeating([this] { UnloadUnusedAssets(); }, intervalOfUnloadAssets, intervalOfUnloadAssets);
}

void Loader::OnDisable() {
  // Both timer lambdas hold this, so they must not go on running after the component is gone.
  // OnEnable starts them again with the intervals set at that time.
  _unloadBundleTimer.Cancel();
  _unloadAssetsTimer.Cancel();
}

// Once _inst is cleared, asynchronous loads throw LoaderError while the store is in use, until
// another Loader awakes.
void Loader::OnDestroy() {
  // A newer Loader may have taken over.
  if (_inst.Get() == this) _inst = nullptr;
}

// The 3 is the idle time in seconds and does not follow intervalOfUnloadBundle. With ticks at 3 s
// and 6 s, a last open at 1 s has been idle for 2 s at the first tick, so the bundles close at the
// second.
void Loader::UnloadAssetBundles() { Free(3); }

void Loader::UnloadUnusedAssets() {
  // The cached templates, clips and prototypes are released before the sweep, because assets they
  // still refer to would otherwise count as used. Sprite atlases and the placeholder sprite stay
  // in their own fields.
  tempCache.clear();
  TemplatePrototypes::Clear();
  Engine::Resources::UnloadUnusedAssets();
  if (useGC) GC();
}

}  // namespace Vestan::Core
