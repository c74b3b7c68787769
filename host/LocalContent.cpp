#include "host/LocalContent.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "shell/app/AutoUpdate.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/manifest/UpdateData.h"
#include "shell/utils/FileUtil.h"
#include "shell/utils/JsonMapper.h"

namespace Host {

namespace fs = std::filesystem;
using Vestan::Core::AssetBundleLoader;

namespace {

App::UpdateData Read(const fs::path& manifest) {
  auto text = Vestan::Utils::FileUtil::ReadString(manifest.string());
  if (!text) throw std::runtime_error("cannot read " + manifest.string());
  return App::UpdateData::Parse(*text, manifest.string());
}

// The installed packs win over the shipped ones; a shipped folder packed afresh with another
// version would otherwise go unseen.
void WarnWhenTheShippedVersionIsNotUsed(const App::UpdateData& installed, const fs::path& installedManifest,
                                        const fs::path& shippedManifest) {
  std::error_code ec;
  if (!fs::is_regular_file(shippedManifest, ec)) return;
  std::optional<std::string> shippedVersion;
  try {
    shippedVersion = Read(shippedManifest).version;
  } catch (const std::exception&) {
    return;  // not used here; the update flow reports it
  }
  if (installed.version == shippedVersion) return;
  // Without --no-update the flow installs the shipped packs only when their version is not the
  // one the home was filled from.
  const bool flowInstalls = App::AutoUpdate::InstalledShippedVersion() != shippedVersion.value_or("");
  Engine::Log::WarningFormat(
      "The home's installed content (version {0}, {1}) is mounted, not the shipped folder's (version {2}): {3}",
      installed.version.value_or("none"), installedManifest.string(), shippedVersion.value_or("none"),
      flowInstalls ? "run without --no-update to install the shipped packs, or remove the home"
                   : "remove the home to use the shipped packs (the update flow keeps the installed ones too)");
}

}  // namespace

std::string LocalContent::Mount() {
  // Description files are JSON texts; the update flow installs the reader, here it is ours to do.
  Vestan::Utils::JsonMapper::Install();
  auto& store = AssetBundleLoader::Instance();
  std::error_code ec;
  const fs::path installedManifest = fs::path(store.GetPath(true)) / "update.txt";
  const fs::path shippedManifest = fs::path(store.GetPath(false)) / "update.txt";
  const bool installed = fs::is_regular_file(installedManifest, ec);
  const fs::path manifest = installed ? installedManifest : shippedManifest;
  if (!fs::is_regular_file(manifest, ec)) {
    throw std::runtime_error("neither the data folder nor the shipped folder holds an update.txt");
  }
  App::UpdateData data = Read(manifest);
  if (installed) WarnWhenTheShippedVersionIsNotUsed(data, installedManifest, shippedManifest);
  std::vector<std::string> files;
  for (const auto& item : data.list.value_or(std::vector<App::UpdateDataItem>{})) {
    const std::string name = item.file.value_or("");
    auto path = store.SearchFile(name);
    if (!path) throw std::runtime_error(manifest.string() + " lists \"" + name + "\", which is in neither folder");
    files.push_back(*path);
  }
  AssetBundleLoader::IsUsing = true;
  if (!AssetBundleLoader::Platform) AssetBundleLoader::Platform = Vestan::Core::Loader::GetPlatform();
  AssetBundleLoader::Version = data.version;
  store.Startup(files);
  Engine::Log::InfoFormat("Mounted {0} packs of version {1} from {2}", files.size(), data.version.value_or("?"),
                          manifest.string());
  return manifest.string();
}

}  // namespace Host
