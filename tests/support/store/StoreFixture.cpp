/*
 * Points the engine's paths and the content store at a temporary folder, and builds bundles, packs
 * and description files by hand. TextBundle and ManifestBundle give bytes in memory, WritePack
 * joins them into one file and describes where each lies, and TextOf reads an asset back through
 * the store. WriteRaw and WriteDescription also work alone, so a test can replace one half of a
 * pack with something that does not match the other.
 */
#include "tests/support/store/StoreFixture.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/BundleManifest.h"
#include "engine/assets/TextAsset.h"
#include "engine/platform/Paths.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/core/ShellRegistration.h"
#include "shell/utils/JsonMapper.h"

namespace Testing {

namespace fs = std::filesystem;
using Vestan::Core::AssetBundleLoader;

// A fixture that overrides this has to call it too, or the paths, JSON hooks and platform stay
// unset.
void StoreTest::SetUp() {
  fs::create_directories(dir_ / "shipped");
  Engine::Paths::SetShippedFolder(dir_ / "shipped");
  Engine::Paths::SetHome(dir_ / "home");
  Vestan::RegisterJsonTypes();
  Vestan::Utils::JsonMapper::Install();
  AssetBundleLoader::Platform = "Android";
  AssetBundleLoader::IsUsing = true;
}

std::string StoreTest::data() const { return Engine::Paths::dataFolder().string(); }
std::string StoreTest::shipped() const { return Engine::Paths::shippedFolder().string(); }

PackBundle StoreTest::TextBundle(const std::string& name,
                                 const std::vector<std::pair<std::string, std::string>>& assets) {
  Engine::BundleWriter writer(name);
  for (const auto& [asset, text] : assets) writer.Add(asset, Engine::AssetKind::Text, text);
  return {name, writer.ToBytes()};
}

PackBundle StoreTest::ManifestBundle(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles,
                                     const std::string& platform) {
  std::vector<Engine::BundleManifest::Bundle> list;
  for (const auto& [name, dependencies] : bundles) list.push_back({name, dependencies});
  // The bundle is keyed by the platform name; the default equals the Platform value given to the
  // loader in SetUp.
  Engine::BundleWriter writer(platform);
  writer.Add("AssetBundleManifest", Engine::AssetKind::BundleManifest, Engine::BundleManifest::Encode(list));
  return {platform, writer.ToBytes()};
}

void StoreTest::WriteRaw(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // Truncating matters when a test writes a shorter file over a longer one, as no old tail may
  // remain.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void StoreTest::WriteDescription(const std::string& packPath, const std::string& text, size_t keyLength) {
  std::vector<uint8_t> key(keyLength);
  // The key depends on its length alone, so equal lengths give equal keys. Values wrap at 256:
  // byte 0 is 90, byte 23 is 251 and byte 24 is 2.
  for (size_t i = 0; i < keyLength; ++i) key[i] = static_cast<uint8_t>(0x5A + 7 * i);
  auto bytes = Vestan::Core::DescriptionFileCodec().Encode(key, text);
  WriteRaw(packPath + ".des", std::string(bytes.begin(), bytes.end()));
}

std::string StoreTest::WritePack(const std::string& rel, const std::vector<PackBundle>& bundles, size_t keyLength) {
  std::string path = fs::path(rel).is_absolute() ? rel : (fs::path(data()) / rel).string();
  std::string pack(keyLength, '\x7F');  // the prefix is never read
  nlohmann::json items = nlohmann::json::array();
  for (const auto& bundle : bundles) {
    // Offsets count from the end of the prefix, and each must be taken before its bundle is
    // appended. With a 16-byte key and bundles of 100 and 50 bytes, "off" is 0 and 100, while the
    // bundles start at bytes 16 and 116 of the file.
    items.push_back({{"key", bundle.key}, {"off", pack.size() - keyLength}, {"len", bundle.bytes.size()}});
    pack += bundle.bytes;
  }
  WriteRaw(path, pack);
  // Uses the same keyLength as the prefix above; the two have to agree for the offsets to lead to
  // the bundles.
  WriteDescription(path, nlohmann::json{{"items", items}}.dump(), keyLength);
  return path;
}

std::string StoreTest::TextOf(const std::string& bundleName, const std::string& assetName) {
  auto bundle = AssetBundleLoader::Instance().Load(bundleName);
  // The marker texts let an EXPECT_EQ on the result show which step came back empty, the bundle or
  // the asset.
  if (!bundle) return "<no bundle>";
  auto text = bundle->LoadAsset<Engine::TextAsset>(assetName);
  return text ? text->text() : "<no asset>";
}

}  // namespace Testing
