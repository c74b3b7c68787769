/*
 * Runs the whole packing job: reads the configuration, scans the content, stages a writer per
 * bundle, plans the packs and writes the output folder. Packer::Run does its checks of settings,
 * names, key and layout before it removes earlier output, so a mistake found there leaves the old
 * packs in place. The bundle sizes measured while staging drive the offsets, and the same writers
 * later produce the bytes, for packs and web files alike. Both update manifests are filled pack by
 * pack and written at the end, once their lists are complete.
 */
#include "tools/pack/Packer.h"

#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetName.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/core/Log.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"
#include "tools/pack/ContentCatalog.h"
#include "tools/pack/DependencyGraph.h"
#include "tools/pack/FileKeyGenerator.h"
#include "tools/pack/ManifestSigner.h"
#include "tools/pack/PackConfig.h"
#include "tools/pack/PackError.h"
#include "tools/pack/PackLayout.h"
#include "tools/pack/PackOutput.h"
#include "tools/pack/Sha256.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;
using Engine::AssetKind;
using Engine::Log;

namespace {

constexpr const char* kManifestAsset = "AssetBundleManifest";
constexpr const char* kUpdateManifest = "update.txt";

// Checks the stream after each step and throws IOError. Callers must end with Close: the stream's
// destructor would also flush, but could not report a failure.
class OutputFile {
 public:
  explicit OutputFile(const fs::path& path) : path_(path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) throw Engine::IOError(path.string() + ": cannot write the file");
  }
  void Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check();
  }
  void Append(const Engine::BundleWriter& bundle) {
    bundle.WriteTo(out_);
    Check();
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  void Close() {
    out_.close();
    Check();
  }

 private:
  void Check() {
    if (!out_) throw Engine::IOError(path_.string() + ": cannot write the file");
  }
  fs::path path_;
  std::ofstream out_;
};

void WriteWhole(const fs::path& path, std::string_view bytes) {
  OutputFile out(path);
  out.Write(bytes);
  out.Close();
}

// A folder that could not be made is not reported by itself; the copy then fails and names both
// paths.
void CopyInto(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw Engine::IOError(to.string() + ": cannot copy " + from.string() + ": " + ec.message());
}

// The shipped copy of a pack has the same bytes as the remote one: a hard link where the file
// system allows (no second gigabyte written for a large pack), a copy elsewhere.
void ShareInto(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::create_hard_link(from, to, ec);
  // Any failure to link leads to the copy, including a target that already exists, which the copy
  // overwrites. After a successful link both names are one file, so a change through either shows
  // in both.
  if (ec) CopyInto(from, to);
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  auto p = fs::weakly_canonical(path);
  auto f = fs::weakly_canonical(folder);
  // Compares whole path components, so "Assets2/out" is not inside "Assets". The path is inside
  // when all of the folder's components matched, which makes a folder count as inside itself.
  auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return fi == f.end();
}

// Files of the content folder's Shipped/ (loading picture, scenes, videos), relative to it.
std::vector<std::string> ListShippedExtras(const fs::path& folder) {
  std::vector<std::string> out;
  if (!fs::is_directory(folder)) return out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
    if (ec) throw PackError(folder.string() + ": cannot list the folder: " + ec.message());
    std::string leaf = it->path().filename().string();
    // Entries with a leading dot are skipped, and a folder of that kind is not entered, so nothing
    // below it is shipped.
    if (!leaf.empty() && leaf[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(folder).generic_string());
  }
  // Directory order is unspecified; sorting gives the same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// Run deletes shipped/, remote/ and web/ below this folder. A folder with other contents must
// therefore hold the marker of an earlier run before it is accepted; a new or empty one needs
// none.
void CheckOutputFolder(const fs::path& out, const fs::path& contentDir) {
  if (IsInside(out, contentDir / "Assets"))
    throw PackError(out.string() + ": the output folder cannot lie inside the content's Assets folder");
  std::error_code ec;
  if (!fs::exists(out, ec)) return;
  if (!fs::is_directory(out, ec)) throw PackError(out.string() + ": the output path exists and is not a folder");
  bool empty = fs::directory_iterator(out, ec) == fs::directory_iterator();
  if (!empty && !fs::exists(out / Packer::OutputMarker, ec))
    throw PackError(out.string() + ": the output folder is not empty and holds no earlier vestan-pack output (" +
                    Packer::OutputMarker + "); choose an empty or new folder");
}

}  // namespace

Packer::Packer(PackOptions options) : options_(std::move(options)) {}

PackSummary Packer::Run() {
  // Settings and configuration.
  std::string masterKey =
      options_.describeKey.empty() ? Core::DescriptionFileCodec::BuildMasterKey() : options_.describeKey;
  // Optional so that it can be built inside the try block, where a bad key becomes a PackError,
  // and still be used when the packs are written.
  std::optional<Core::DescriptionFileCodec> codec;
  try {
    codec.emplace(masterKey);
  } catch (const Core::DescriptionFileError& e) {
    throw PackError(std::string("describe key: ") + e.what());
  }
  const fs::path contentDir = options_.contentDir;
  const fs::path outDir = fs::absolute(options_.outputDir).lexically_normal();
  fs::path configFile = options_.configFile.empty() ? contentDir / "pack.json" : options_.configFile;
  PackConfig config = PackConfig::Load(configFile, contentDir);
  // The option wins over the configuration. PackConfig::Parse checked only its own value, so the
  // range is tested again.
  int keyLength = options_.fileKeyLength.value_or(config.fileKeyLength);
  if (keyLength < 1 || keyLength > 255)
    throw PackError("file key length must be from 1 to 255, got " + std::to_string(keyLength));
  if (config.downloadRoot && !config.downloadRoot->empty() && config.downloadRoot->back() != '/')
    Log::WarningFormat("downloadRoot \"{0}\" does not end with \"/\": a pack's address is downloadRoot followed "
                       "directly by its file name",
                       *config.downloadRoot);

  // Content, references and dependencies.
  ContentCatalog catalog = ContentCatalog::Scan(contentDir, config);
  std::vector<std::string> bundleNames;
  for (const auto& b : config.bundles) bundleNames.push_back(b.name);
  DependencyGraph graph(bundleNames, catalog.Dependencies());
  graph.CheckAcyclic();
  for (const auto& b : config.bundles) {
    if (b.web && !graph.DependenciesOf(b.name).empty())
      Log::WarningFormat("web bundle {0} depends on other bundles; a single-bundle file does not open them, so "
                         "they must be open already when it is loaded",
                         b.name);
  }

  {
    // Until the first update the app has only the shipped packs.
    std::set<std::string> shippedBundles;
    // Gathers the bundles of all shipped packs first, because a dependency may lie in another
    // shipped pack than the bundle that needs it. A gap is only a warning, as a later update can
    // fill it.
    for (const auto& p : config.packs)
      if (p.shipped) shippedBundles.insert(p.bundles.begin(), p.bundles.end());
    for (const auto& name : shippedBundles)
      for (const auto& dep : graph.DependenciesOf(name))
        if (!shippedBundles.count(dep))
          Log::WarningFormat("shipped bundle {0} depends on {1}, which no shipped pack holds; it opens only after "
                             "an update brought {1}",
                             name, dep);
  }

  const fs::path shippedSource = contentDir / "Shipped";
  std::vector<std::string> shippedExtras = ListShippedExtras(shippedSource);
  {
    // The extras are copied into shipped/ after the packs and overwrite what is there, so one with
    // a pack's name would replace it. Names are compared in lower case for file systems that
    // ignore case.
    std::set<std::string> reserved = {kUpdateManifest};
    for (const auto& p : config.packs) {
      if (!p.shipped) continue;
      reserved.insert(Engine::AssetName::Lower(p.file));
      reserved.insert(Engine::AssetName::Lower(p.file + ".des"));
    }
    for (const auto& rel : shippedExtras)
      if (reserved.count(Engine::AssetName::Lower(rel)))
        throw PackError((shippedSource / rel).string() + ": has the name of a file the packer writes to shipped/");
  }

  // Loaded this early so that an unreadable key stops the run before earlier output is removed.
  std::optional<ManifestSigner> signer;
  if (!options_.signKeyFile.empty()) signer = ManifestSigner::FromKeyFile(options_.signKeyFile);

  CheckOutputFolder(outDir, contentDir);
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) throw PackError(outDir.string() + ": cannot make the output folder: " + ec.message());

  size_t webCount = 0;
  for (const auto& b : config.bundles) webCount += b.web ? 1 : 0;
  // Must match the calls to progress below: one per bundle, one for the manifest bundle, one per
  // pack and one per web file. Ten bundles, two of them web, and three packs give 10 + 1 + 3 + 2 =
  // 16.
  const size_t totalSteps = config.bundles.size() + 1 + config.packs.size() + webCount;
  size_t step = 0;
  auto progress = [&](const std::string& text) {
    ++step;
    if (options_.progress) options_.progress({step, totalSteps, text});
  };

  // Bundles, each kept as its writer: sources are streamed into the packs, never held whole.
  PackSummary summary;
  summary.outputDir = outDir;
  summary.version = config.version;
  summary.shippedVersion = config.shippedVersion;
  std::map<std::string, Engine::BundleWriter> staged;
  std::map<std::string, uint64_t> sizes;
  auto assetsByBundle = catalog.AssetsByBundle();
  for (size_t i = 0; i < config.bundles.size(); ++i) {
    const auto& spec = config.bundles[i];
    progress("bundle " + spec.name);
    Engine::BundleWriter writer(spec.name);
    const auto& assets = assetsByBundle[spec.name];
    for (const CatalogAsset* asset : assets) {
      // Assets with a payload in the catalog are added from memory. The others are added by path
      // and size, so the bundle's size can be asked for before their contents are written.
      if (asset->payload)
        writer.Add(asset->name, asset->kind, *asset->payload);
      else
        writer.AddFile(asset->name, asset->kind, asset->file, ContentCatalog::SizeOf(*asset));
    }
    // Taken before the writer is moved into the map. The layout relies on this number, so nothing
    // may be added to the writer afterwards.
    uint64_t size = writer.Size();
    staged.emplace(spec.name, std::move(writer));
    sizes[spec.name] = size;
    summary.bundles.push_back({spec.name, assets.size(), size, graph.DependenciesOf(spec.name), spec.web});
    summary.assets += assets.size();
  }

  progress("manifest bundle " + config.platform);
  {
    std::vector<Engine::BundleManifest::Bundle> list;
    // Lists all declared bundles, also those that are only web files or lie in other packs, so
    // each pack carries the same complete dependency list.
    for (const auto& name : bundleNames) list.push_back({name, graph.DependenciesOf(name)});
    Engine::BundleWriter writer(config.platform);
    writer.Add(kManifestAsset, AssetKind::BundleManifest, Engine::BundleManifest::Encode(list));
    sizes[config.platform] = writer.Size();
    staged.emplace(config.platform, std::move(writer));
  }

  // Every pack is laid out (and its limits checked) before anything is written.
  FileKeyGenerator keys(options_.seed);
  struct PlannedPack {
    const PackSpec* spec;
    std::vector<PackSlot> slots;
  };
  std::vector<PlannedPack> planned;
  for (const auto& pack : config.packs) {
    // The manifest bundle opens each pack. With a 16-byte prefix, a manifest bundle of 300 bytes
    // and one of 1000, the offsets are 0 and 300, the second bundle begins at byte 316 and the
    // pack has 1316 bytes.
    std::vector<std::pair<std::string, uint64_t>> contents = {{config.platform, sizes[config.platform]}};
    for (const auto& b : pack.bundles) contents.emplace_back(b, sizes[b]);
    planned.push_back({&pack, PackLayout::Lay(pack.file, static_cast<size_t>(keyLength), contents)});
  }

  // Output.
  for (const char* folder : {"shipped", "remote", "web"}) {
    // Removing a folder that does not exist is no error, so a first run passes. From here on the
    // earlier output is gone.
    fs::remove_all(outDir / folder, ec);
    if (ec) throw Engine::IOError((outDir / folder).string() + ": cannot remove the earlier output: " + ec.message());
  }
  // Written before the packs, so a run that fails halfway leaves a folder the next run still
  // accepts.
  WriteWhole(outDir / OutputMarker, "This folder was written by vestan-pack; it replaces shipped/, remote/ and web/.\n");
  App::UpdateData remote, shipped;
  remote.version = config.version;
  shipped.version = config.shippedVersion;
  // The lists are optional values; they are made empty here so that the loop below can append to
  // them.
  remote.list.emplace();
  shipped.list.emplace();
  for (auto* manifest : {&remote, &shipped}) {
    manifest->downloadRoot = config.downloadRoot;
    manifest->updateURL = config.updateURL;
    manifest->tag = config.tag;
  }
  for (const auto& plan : planned) {
    const PackSpec& pack = *plan.spec;
    progress("pack " + pack.file);
    fs::path packPath = outDir / "remote" / fs::path(pack.file);
    // One pass writes the pack and takes its digest.
    PackOutput output(packPath);
    output.Write(std::string(static_cast<size_t>(keyLength), '\0'));  // the prefix, never read
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& slot : plan.slots) {
      // The writer must produce exactly slot.length bytes, as the following offsets were fixed in
      // the plan. The length fits 32 bits because PackLayout::Lay refused anything longer.
      staged.at(slot.key).WriteTo(output);
      items.push_back({{"key", slot.key}, {"off", slot.off}, {"len", static_cast<int32_t>(slot.length)}});
    }
    const std::string packDigest = output.Finish();
    nlohmann::ordered_json index = {{"items", items}};
    // The key is as long as the pack's prefix; both use keyLength.
    auto key = keys.KeyFor(pack.file, static_cast<size_t>(keyLength));
    auto des = codec->Encode(key, index.dump());
    fs::path desPath = packPath;
    desPath += ".des";
    WriteWhole(desPath, std::string_view(reinterpret_cast<const char*>(des.data()), des.size()));

    uint64_t packSize = PackLayout::PackSize(static_cast<size_t>(keyLength), plan.slots);
    App::UpdateDataItem item;
    item.file = pack.file;
    item.ver = pack.ver;
    item.sha256 = packDigest;
    // The index is checked like the pack: under a signed manifest it cannot be swapped either.
    if (des.size() <= static_cast<size_t>(INT32_MAX)) item.desSize = static_cast<int32_t>(des.size());
    item.desSha256 = Sha256::OfFile(desPath);
    // Lay limits where a bundle begins and how long it is, not where the pack ends. A last bundle
    // that begins at 2000000000 and has 500000000 bytes is allowed, yet takes the pack past
    // 2147483647.
    if (packSize <= PackLayout::MaxOffset) {
      item.size = static_cast<int32_t>(packSize);
    } else {
      Log::WarningFormat("pack {0} is {1} bytes, more than the update manifest's size can hold; its entry has size 0 "
                         "(no length check, its sha256 still checks it)",
                         pack.file, packSize);
    }
    // The remote manifest lists all packs, the shipped one only those packaged with the app. Both
    // get the same entry, as the files are the same.
    remote.list->push_back(item);
    if (pack.shipped) {
      shipped.list->push_back(item);
      ShareInto(packPath, outDir / "shipped" / pack.file);
      CopyInto(desPath, outDir / "shipped" / (pack.file + ".des"));
    }
    PackSummary::Pack report{pack.file, pack.ver, pack.shipped, {}, packSize, *item.sha256};
    for (const auto& slot : plan.slots) report.bundles.push_back(slot.key);
    summary.packs.push_back(std::move(report));
  }

  // Single-bundle files: a prefix of the bundle name's length + 1 bytes (the name and a line
  // break), then the bundle.
  for (const auto& spec : config.bundles) {
    if (!spec.web) continue;
    progress("web bundle " + spec.name);
    // Slashes in the name become folders: "app/arts/icons" goes to web/app/arts/icons.bundle, with
    // a prefix of 14 + 1 = 15 bytes.
    OutputFile out(outDir / "web" / fs::path(spec.name + ".bundle"));
    out.Write(spec.name + "\n");
    out.Append(staged.at(spec.name));
    out.Close();
    ++summary.webFiles;
  }

  for (const auto& rel : shippedExtras) CopyInto(shippedSource / rel, outDir / "shipped" / fs::path(rel));
  summary.shippedFiles = shippedExtras.size();
  // Signing has to wait until the remote manifest is complete, since a later change to the signed
  // text would no longer match the signature. Without a key file neither field is set here.
  if (signer) {
    shipped.publicKey = signer->PublicKeyBase64();
    signer->Sign(remote);
  }
  // Written last, so a run that fails while writing packs leaves no update.txt that names
  // unfinished files.
  WriteWhole(outDir / "remote" / kUpdateManifest, remote.ToJson(2) + "\n");
  WriteWhole(outDir / "shipped" / kUpdateManifest, shipped.ToJson(2) + "\n");
  return summary;
}

}  // namespace Vestan::Pack
