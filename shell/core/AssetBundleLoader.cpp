/*
 * Opens asset bundles by name and keeps them in one shared store. Startup swaps in a new pack
 * index and reads the manifest through it, which also fills abNames; name resolution depends on
 * that list, so GetName and the calls that use it throw until a start-up has succeeded. Load turns
 * a name into a manifest name, opens missing dependencies and then the bundle itself through the
 * index, and records the results in abMap. LoadFromFile bypasses the index but shares that map,
 * and the unload calls take entries out of it.
 */
#include "shell/core/AssetBundleLoader.h"

#include <filesystem>

#include "engine/assets/AssetName.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/ContentFiles.h"
#include "engine/platform/Paths.h"
#include "engine/script/MistakeLog.h"

namespace Vestan::Core {

namespace fs = std::filesystem;
using Engine::AssetBundle;
using Engine::Log;
using Engine::Ref;

bool AssetBundleLoader::IsUsing = false;
std::optional<std::string> AssetBundleLoader::Platform;
std::optional<std::string> AssetBundleLoader::Version;
double AssetBundleLoader::_loadTime = 0;

namespace {

constexpr const char* kLogLine = "[AssetBundleLoader] {0} -> {1}";
constexpr const char* kManifestAsset = "AssetBundleManifest";

// A function-local static is built on the first call, so the reset callback and Instance reach the
// same slot whatever the order of static initialization.
std::unique_ptr<AssetBundleLoader>& Slot() {
  static std::unique_ptr<AssetBundleLoader> instance;
  return instance;
}

// Gives the log lines a number even for a bundle that did not open: 0 stands for none.
int32_t Identity(const Ref<AssetBundle>& bundle) { return bundle ? bundle->GetInstanceID() : 0; }

// A relative name that stays inside its folder.
bool StaysInside(const std::string& filename) {
  fs::path path(filename);
  if (filename.empty() || path.has_root_path()) return false;
  // Whole path parts are compared, so "a/../b" is refused although it would end up inside the
  // folder, while "a..b" is accepted.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

}  // namespace

// The class-wide properties are plain members, so their reset is registered when the program
// starts rather than on first use.
const bool AssetBundleLoader::_registered = Engine::ResetRegistry::Add("AssetBundleLoader", [] {
  // Destroys the store, so a reference taken earlier from Instance() dangles after a reset. The
  // next Instance() call builds a new store and asks for the folders again.
  Slot().reset();
  IsUsing = false;
  Platform.reset();
  Version.reset();
  _loadTime = 0;
});

AssetBundleLoader& AssetBundleLoader::Instance() {
  auto& slot = Slot();
  if (!slot) {
    slot = std::make_unique<AssetBundleLoader>();
    slot->dir = Engine::Paths::shippedFolder().string();
    slot->downloadDir = Engine::Paths::dataFolder().string();
  }
  return *slot;
}

std::optional<std::string> AssetBundleLoader::SearchFile(const std::string& filename) const {
  if (!StaysInside(filename)) {
    Log::ErrorFormat(
        "[AssetBundleLoader] refused the file name \"{0}\": it must be a relative path inside the "
        "content folders",
        filename);
    return std::nullopt;
  }
  // The data folder comes first, so a downloaded file hides the shipped one of the same name.
  for (const std::string* folder : {&downloadDir, &dir}) {
    // A default-constructed store has no folders; an empty one is passed over instead of being
    // searched as a relative path.
    if (folder->empty()) continue;
    std::string path;
    try {
      // A link inside the folder must not lead out of it either.
      path = Engine::ContentFiles::ForRead(filename, {fs::path(*folder)});
    } catch (const Engine::FileAccessError& e) {
      Log::ErrorFormat("[AssetBundleLoader] {0}", e.what());
      // A refusal in one folder does not end the search; the other folder may still hold the file.
      continue;
    }
    std::error_code ec;
    // The path from ForRead serves only for this test; the caller gets the plain folder and name
    // joined. With the error_code overload a missing file is a false result, not an exception.
    if (fs::is_regular_file(path, ec)) return (fs::path(*folder) / filename).string();
  }
  return std::nullopt;
}

void AssetBundleLoader::Startup(const std::vector<std::string>& files, const std::function<void()>& onLoaded) {
  auto collection = std::make_shared<AssetCollection>();
  // The callback is copied here, so a later change to onDamagedPack takes effect only with the
  // next Startup. If reading the descriptions throws, the member index has not been touched yet.
  collection->onDamaged = onDamagedPack;
  collection->Startup(files);
  // The new index serves the manifest; a start-up that fails leaves the previous one in place.
  std::swap(assetCollection, collection);
  try {
    manifest = LoadAssetBundleManifest();
  } catch (...) {
    // After the first swap the local variable holds the previous index, so swapping again restores
    // it.
    std::swap(assetCollection, collection);
    throw;
  }
  // Called outside the try block: an exception from the callback reaches the caller with the new
  // index and manifest already in place.
  if (onLoaded) onLoaded();
}

std::shared_ptr<Engine::BundleManifest> AssetBundleLoader::LoadAssetBundleManifest() {
  if (!Platform) throw AssetBundleLoaderError("cannot load the bundle manifest: AssetBundleLoader.Platform is not set");
  // Load cannot be used here, because it needs the manifest this method is fetching. Going
  // directly to the index also keeps the manifest bundle out of abMap.
  Ref<AssetBundle> bundle = LoadAssetBundle(*Platform);
  if (!bundle) {
    throw AssetBundleLoaderError("cannot load the bundle manifest: no pack serves the manifest bundle \"" + *Platform +
                                 "\", or it cannot be opened");
  }
  auto loaded = bundle->LoadAsset<Engine::BundleManifest>(kManifestAsset);
  // The manifest object outlives its bundle.
  bundle->Unload(false);
  // Tested after the Unload, so the bundle is closed on the failing path too.
  if (!loaded) {
    throw AssetBundleLoaderError("cannot load the bundle manifest: the bundle \"" + *Platform + "\" holds no " +
                                 kManifestAsset);
  }
  // Assigned only once every check has passed, so a failed start-up keeps the previous name list
  // along with the previous manifest.
  abNames = loaded->Names();
  return loaded;
}

std::string AssetBundleLoader::GetName(const std::string& bundleName) const {
  if (!abNames)
    throw AssetBundleLoaderError("cannot resolve the bundle name \"" + bundleName +
                                 "\": the content store has not started");
  std::string name = Engine::AssetName::Lower(bundleName);
  // A view into name that only ever gets shorter. With "ui/shop" in the manifest, "UI/Shop/Icons"
  // becomes "ui/shop/icons", is cut at index 7 and matches; with no match at all it ends as "ui".
  std::string_view reached = name;
  while (!abNames->Contains(reached)) {
    size_t slash = reached.rfind('/');
    if (slash == std::string_view::npos || slash == 0) break;
    reached = reached.substr(0, slash);
  }
  name.resize(reached.size());
  return name;
}

Ref<AssetBundle> AssetBundleLoader::Load(const std::string& bundleName, bool forceCheckDependencies, BundleMap* loads) {
  // Tested before GetName, which would throw at this point; a Load before start-up just gives
  // none.
  if (!manifest) return nullptr;
  std::string name = GetName(bundleName);
  Ref<AssetBundle> found;
  if (auto it = abMap.find(name); it != abMap.end()) found = it->second;
  // An open bundle normally skips the dependency check. Forcing it reopens dependencies that were
  // unloaded on their own in the meantime.
  if (!found || forceCheckDependencies) {
    for (const std::string& dependency : manifest->GetAllDependencies(name)) {
      // An entry that holds none counts as present too, so a dependency that failed to open is not
      // retried here, only when it is asked for by its own name.
      if (abMap.contains(dependency)) continue;
      Ref<AssetBundle> opened = LoadAssetBundle(dependency);
      abMap[dependency] = opened;
      if (loads) (*loads)[dependency] = opened;
    }
  }
  if (found) return found;
  Ref<AssetBundle> opened = LoadAssetBundle(name);
  // Warns only about names the manifest does not know. The message carries the full lower-cased
  // request, because name may already be cut back to a mere first part.
  if (!opened && !abNames->Contains(name)) {
    std::string asked = Engine::AssetName::Lower(bundleName);
    Engine::MistakeLog::Warn("bundle", asked, Log::Format("[AssetBundleLoader] no bundle '{0}' in the content", asked));
  }
  // Stored even when the open failed. Such an entry leaves found empty, so the next Load of this
  // name tries again.
  abMap[name] = opened;
  if (loads) (*loads)[name] = opened;
  return opened;
}

Ref<AssetBundle> AssetBundleLoader::LoadAssetBundle(const std::string& bundleName) {
  Ref<AssetBundle> bundle = assetCollection ? assetCollection->Load(bundleName) : nullptr;
  Log::InfoFormat(kLogLine, bundleName, Identity(bundle));
  // Set after a failed open as well, unlike in LoadFromFile.
  _loadTime = Engine::Time::time();
  return bundle;
}

Ref<AssetBundle> AssetBundleLoader::LoadFromFile(const std::string& bundleName, const std::string& filename) {
  std::string name = GetName(bundleName);
  std::string path = filename.starts_with(downloadDir) ? filename : (fs::path(downloadDir) / filename).string();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  // The file starts with a prefix as long as the name and a separator byte. Its name was
  // checked (the script's, or a web cache file's): a link swapped in since is not followed.
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path, name.size() + 1, Engine::BundleFile::Links::Refuse);
  Log::InfoFormat(kLogLine, name, Identity(bundle));
  // A failed open leaves the existing entry for this name as it was.
  if (bundle) {
    _loadTime = Engine::Time::time();
    abMap[name] = bundle;
  }
  return bundle;
}

bool AssetBundleLoader::UnLoad(const std::string& bundleName, bool unloadAllLoadedObjects) {
  std::string name = GetName(bundleName);
  auto it = abMap.find(name);
  // An entry that holds none is not an open bundle: it stays in the map and the answer is false.
  if (it == abMap.end() || !it->second) return false;
  // The local Ref keeps the bundle alive once its entry is erased, and erasing first means the map
  // never offers a bundle that is being unloaded.
  Ref<AssetBundle> bundle = it->second;
  abMap.erase(it);
  bundle->Unload(unloadAllLoadedObjects);
  return true;
}

int AssetBundleLoader::UnLoadAll(const std::optional<std::string>& prefix, bool unloadAllLoadedObjects) {
  // Works from a copy of the keys because erasing would invalidate the iterator of a loop over the
  // map itself. Each key is looked up again in case its entry has gone since.
  std::vector<std::string> keys;
  keys.reserve(abMap.size());
  for (const auto& [key, bundle] : abMap) keys.push_back(key);
  int count = 0;
  for (const std::string& key : keys) {
    // The prefix is compared as given, without GetName, and need not end at a "/": "ui/s" covers
    // both "ui/shop" and "ui/sound".
    if (prefix && !key.starts_with(*prefix)) continue;
    auto it = abMap.find(key);
    if (it == abMap.end() || !it->second) continue;
    Ref<AssetBundle> bundle = it->second;
    abMap.erase(it);
    bundle->Unload(unloadAllLoadedObjects);
    ++count;
  }
  return count;
}

}  // namespace Vestan::Core
