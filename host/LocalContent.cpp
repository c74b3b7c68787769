/*
 * Finds the manifest of the content already on the device, resolves each pack it lists to a file
 * and starts the content store with those files. All packs are looked up before the store's
 * settings change, so a missing one throws while the store is not yet started.
 */
#include "host/LocalContent.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "shell/app/UpdateData.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/utils/FileUtil.h"
#include "shell/utils/JsonMapper.h"

namespace Host {

namespace fs = std::filesystem;
using Vestan::Core::AssetBundleLoader;

std::string LocalContent::Mount() {
  // Description files are JSON texts; the update flow installs the reader, here it is ours to do.
  Vestan::Utils::JsonMapper::Install();
  auto& store = AssetBundleLoader::Instance();
  std::error_code ec;
  fs::path manifest = fs::path(store.GetPath(true)) / "update.txt";
  // Only a missing manifest leads to the shipped one. An installed manifest that exists but cannot
  // be read throws below instead of falling back.
  if (!fs::is_regular_file(manifest, ec)) manifest = fs::path(store.GetPath(false)) / "update.txt";
  if (!fs::is_regular_file(manifest, ec)) {
    throw std::runtime_error("neither the data folder nor the shipped folder holds an update.txt");
  }
  auto text = Vestan::Utils::FileUtil::ReadString(manifest.string());
  if (!text) throw std::runtime_error("cannot read " + manifest.string());
  App::UpdateData data = App::UpdateData::Parse(*text, manifest.string());
  std::vector<std::string> files;
  // A manifest without a list counts as an empty one, and the store is then started with no packs.
  for (const auto& item : data.list.value_or(std::vector<App::UpdateDataItem>{})) {
    const std::string name = item.file.value_or("");
    auto path = store.SearchFile(name);
    if (!path) throw std::runtime_error(manifest.string() + " lists \"" + name + "\", which is in neither folder");
    files.push_back(*path);
  }
  AssetBundleLoader::IsUsing = true;
  // A platform chosen earlier is kept; the loader's own is only the default.
  if (!AssetBundleLoader::Platform) AssetBundleLoader::Platform = Vestan::Core::Loader::GetPlatform();
  AssetBundleLoader::Version = data.version;
  store.Startup(files);
  Engine::Log::InfoFormat("Mounted {0} packs of version {1} from {2}", files.size(), data.version.value_or("?"),
                          manifest.string());
  return manifest.string();
}

}  // namespace Host
