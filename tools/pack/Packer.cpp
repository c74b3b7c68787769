#include "tools/pack/Packer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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
#include "tools/pack/PreviousRelease.h"
#include "tools/pack/Sha256.h"
#include "tools/pack/VersionNumber.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;
using Engine::AssetKind;
using Engine::Log;

namespace {

constexpr const char* kManifestAsset = "AssetBundleManifest";
constexpr const char* kUpdateManifest = "update.txt";
constexpr const char* kShippedSource = "Shipped";  // the content folder's files for the shipped folder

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

// The files below a folder, relative to it and sorted; names that start with "." are left out.
std::vector<std::string> ListVisibleFiles(const fs::path& folder) {
  std::vector<std::string> out;
  if (!fs::is_directory(folder)) return out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
    if (ec) throw PackError(folder.string() + ": cannot list the folder: " + ec.message());
    std::string leaf = it->path().filename().string();
    if (!leaf.empty() && leaf[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(folder).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void CheckOutputFolder(const fs::path& out, const fs::path& contentDir) {
  if (IsInside(out, contentDir / "Assets"))
    throw PackError(out.string() + ": the output folder cannot lie inside the content's Assets folder");
  std::error_code ec;
  if (!fs::exists(out, ec)) return;
  if (!fs::is_directory(out, ec)) throw PackError(out.string() + ": the output path exists and is not a folder");
  bool empty = fs::directory_iterator(out, ec) == fs::directory_iterator();
  if (!empty && !fs::exists(out / Packer::kOutputMarker, ec))
    throw PackError(out.string() + ": the output folder is not empty and holds no earlier vestan-pack output (" +
                    Packer::kOutputMarker + "); choose an empty or new folder");
}

// What goes into a bundle, as a digest: names, kinds and the sources' bytes, or for a file read
// at write time its path, size and time of change (reading every source again would cost what
// a reuse saves).
std::string InputsOfAssets(const std::vector<const CatalogAsset*>& assets) {
  Sha256 digest;
  for (const CatalogAsset* asset : assets) {
    digest.Update(asset->name + "\n" + std::to_string(static_cast<int>(asset->kind)) + "\n");
    if (asset->payload) {
      digest.Update("payload " + Sha256::Of(*asset->payload) + "\n");
    } else {
      std::error_code ec;
      auto changed = fs::last_write_time(asset->file, ec).time_since_epoch().count();
      digest.Update("file " + asset->file.string() + " " + std::to_string(asset->size) + " " + std::to_string(changed) +
                    "\n");
    }
  }
  return digest.Finish();
}

// A pack about to be written again goes away first: the shipped copy may be a hard link of the
// remote one, and an app that has the old one open keeps reading the old bytes.
void RemovePackFiles(const fs::path& outDir, const std::string& file) {
  std::error_code ec;
  for (const char* folder : {"remote", "shipped"})
    for (const std::string& name : {file, file + ".des"}) fs::remove(outDir / folder / name, ec);
}

}  // namespace

struct Packer::Settings {
  Core::DescriptionFileCodec codec;
  PackConfig config;
  size_t keyLength;  // of each description file's key and each pack's prefix
  fs::path contentDir;
  fs::path outDir;
};

// Every bundle's writer, the manifest bundle's too: sources are streamed into the packs, never held whole.
struct Packer::StagedBundles {
  std::map<std::string, Engine::BundleWriter> writers;
  std::map<std::string, std::string> inputs;  // by bundle: a digest of what its writer holds
};

// What the earlier run into the output folder left: each pack's inputs digest and manifest entry.
struct Packer::EarlierPacks {
  std::map<std::string, std::string> inputs;
  std::map<std::string, App::UpdateDataItem> entries;
};

struct Packer::PlannedPack {
  const PackSpec* spec;
  std::vector<PackSlot> slots;
};

struct Packer::Manifests {
  App::UpdateData remote;   // what the update server serves
  App::UpdateData shipped;  // what the app starts with
};

class Packer::Progress {
 public:
  Progress(const std::function<void(const PackProgress&)>& report, size_t total) : report_(report), total_(total) {}
  void Step(const std::string& text) {
    ++step_;
    if (report_) report_({step_, total_, text});
  }

 private:
  const std::function<void(const PackProgress&)>& report_;
  size_t total_;
  size_t step_ = 0;
};

Packer::Packer(PackOptions options) : options_(std::move(options)) {}

PackSummary Packer::Run() {
  const Settings settings = ReadSettings();
  const PackConfig& config = settings.config;
  const ContentCatalog catalog = ContentCatalog::Scan(settings.contentDir, config);
  const DependencyGraph graph = CheckDependencies(config, catalog);
  const std::vector<std::string> shippedFiles = ListShippedFiles(config);
  if (options_.checkDocuments)
    DocumentValidator::CheckContent(catalog, options_.contentDir / kShippedSource, shippedFiles,
                                    options_.checkDocument ? options_.checkDocument : DocumentValidator::Module());
  std::optional<ManifestSigner> signer;
  if (!options_.signKeyFile.empty()) signer = ManifestSigner::FromKeyFile(options_.signKeyFile);
  std::optional<PreviousRelease> previous;
  if (!options_.previousDir.empty()) {
    if (IsInside(options_.previousDir, settings.outDir))
      throw PackError(
          options_.previousDir.string() +
          ": --previous lies inside the output folder, which this run replaces; copy the release elsewhere");
    previous = PreviousRelease::Load(options_.previousDir, settings.codec);
  }
  PrepareOutputFolder(settings);

  size_t webCount = 0;
  for (const auto& b : config.bundles) webCount += b.web ? 1 : 0;
  Progress progress(options_.progress, config.bundles.size() + 1 + config.packs.size() + webCount);
  PackSummary summary;
  summary.outputDir = settings.outDir;
  summary.version = config.version;
  summary.shippedVersion = config.shippedVersion;
  for (const CatalogAsset& asset : catalog.assets())
    if (asset.kind == AssetKind::Font) summary.fonts.push_back({asset.name, asset.size, ContentCatalog::SizeOf(asset)});
  const StagedBundles staged = StageBundles(config, catalog, graph, progress, summary);
  const UpdateBuild build = previous ? PlanUpdate(settings, staged, *previous, summary) : UpdateBuild{config.packs, {}};
  const std::vector<PlannedPack> planned = LayOutPacks(settings, build.packs, staged);
  if (previous) CheckPublishedNames(settings, planned, staged, *previous);

  const EarlierPacks earlier = ReadEarlierPacks(settings);
  if (earlier.entries.empty())
    ClearEarlierOutput(settings.outDir);
  else  // until this run has finished, nothing of the earlier one may be trusted
    fs::remove(settings.outDir / kInputsRecord);
  Manifests manifests = WritePacks(settings, build, planned, staged, earlier, progress, summary);
  WriteWebBundles(settings, staged, progress, summary);
  CopyShippedFiles(settings, shippedFiles, summary);
  WriteManifests(settings, manifests, signer ? &*signer : nullptr);
  if (previous) summary.downloads = DownloadCosts(settings, manifests.remote, *previous);
  if (options_.reuseUnchangedPacks && options_.seed) {
    nlohmann::json record = nlohmann::json::object();
    for (const auto& plan : planned) record[plan.spec->file] = InputsOf(settings, plan, staged);
    WriteWhole(settings.outDir / kInputsRecord, record.dump(1) + "\n");
  }
  return summary;
}

Packer::EarlierPacks Packer::ReadEarlierPacks(const Settings& settings) const {
  EarlierPacks earlier;
  if (!options_.reuseUnchangedPacks || !options_.seed) return earlier;
  std::ifstream recordFile(settings.outDir / kInputsRecord);
  std::ifstream manifestFile(settings.outDir / "remote" / kUpdateManifest);
  if (!recordFile || !manifestFile) return earlier;
  try {
    nlohmann::json record = nlohmann::json::parse(recordFile);
    std::string manifestText{std::istreambuf_iterator<char>(manifestFile), std::istreambuf_iterator<char>()};
    App::UpdateData manifest = App::UpdateData::Parse(manifestText);
    for (const auto& [file, digest] : record.items())
      if (digest.is_string()) earlier.inputs[file] = digest.get<std::string>();
    for (const auto& item : manifest.list.value_or(std::vector<App::UpdateDataItem>{}))
      if (item.file && earlier.inputs.count(*item.file)) earlier.entries[*item.file] = item;
  } catch (const std::exception& e) {
    // A damaged record only costs a full run.
    Log::WarningFormat("{0}: the earlier run's record cannot be read, packing everything: {1}",
                       settings.outDir.string(), e.what());
    return {};
  }
  return earlier;
}

std::string Packer::InputsOf(const Settings& settings, const PlannedPack& plan, const StagedBundles& staged) const {
  Sha256 digest;
  digest.Update(std::to_string(settings.keyLength) + "\n" + std::to_string(options_.seed.value_or(0)) + "\n" +
                options_.describeKey + "\n" + plan.spec->file + "\n" + plan.spec->ver + "\n" +
                (plan.spec->shipped ? "shipped\n" : "remote\n"));
  for (const auto& slot : plan.slots)
    digest.Update(slot.key + "=" + staged.inputs.at(slot.key) + "@" + std::to_string(slot.off) + "\n");
  return digest.Finish();
}

// The pack lies in the folder as the earlier run wrote it and nothing that went into it changed.
bool Packer::ReusePack(const Settings& settings, const PlannedPack& plan, const EarlierPacks& earlier,
                       Manifests& manifests, PackSummary& summary) {
  const PackSpec& pack = *plan.spec;
  auto entry = earlier.entries.find(pack.file);
  if (entry == earlier.entries.end() || !entry->second.sha256) return false;
  std::vector<fs::path> files = {settings.outDir / "remote" / pack.file,
                                 settings.outDir / "remote" / (pack.file + ".des")};
  if (pack.shipped) {
    files.push_back(settings.outDir / "shipped" / pack.file);
    files.push_back(settings.outDir / "shipped" / (pack.file + ".des"));
  }
  std::error_code ec;
  for (const auto& file : files)
    if (!fs::is_regular_file(file, ec)) return false;
  const uint64_t packSize = PackLayout::PackSize(settings.keyLength, plan.slots);
  if (fs::file_size(files[0], ec) != packSize) return false;
  manifests.remote.list->push_back(entry->second);
  if (pack.shipped) manifests.shipped.list->push_back(entry->second);
  PackSummary::Pack report{pack.file, pack.ver, pack.shipped, {}, packSize, *entry->second.sha256, true};
  for (const auto& slot : plan.slots) report.bundles.push_back(slot.key);
  summary.packs.push_back(std::move(report));
  return true;
}

namespace {

// The bytes of bundles, digested as the packs lay them out.
class DigestSink : public Engine::BundleSink {
 public:
  void Write(std::string_view bytes) override { digest_.Update(bytes); }
  std::string Finish() { return digest_.Finish(); }

 private:
  Sha256 digest_;
};

// Each staged bundle's SHA-256, the bundles shared out over a few threads.
std::map<std::string, std::string> DigestsOf(const std::map<std::string, Engine::BundleWriter>& writers) {
  std::vector<const std::pair<const std::string, Engine::BundleWriter>*> work;
  for (const auto& entry : writers) work.push_back(&entry);
  std::vector<std::string> digests(work.size());
  std::atomic<size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto digestSome = [&] {
    for (size_t i = next++; i < work.size(); i = next++) {
      try {
        DigestSink sink;
        work[i]->second.WriteTo(sink);
        digests[i] = sink.Finish();
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < std::min(threads, work.size()); ++t) pool.emplace_back(digestSome);
  digestSome();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < work.size(); ++i) out[work[i]->first] = digests[i];
  return out;
}

}  // namespace

Packer::UpdateBuild Packer::PlanUpdate(const Settings& settings, const StagedBundles& staged,
                                       const PreviousRelease& previous, PackSummary& summary) {
  const PackConfig& config = settings.config;
  UpdateBuild build;
  // A pack the release published under the same version stays as it was; devices have it.
  std::set<std::string> builtBundles, packedBundles;
  for (const auto& pack : config.packs) {
    packedBundles.insert(pack.bundles.begin(), pack.bundles.end());
    const App::UpdateDataItem* published = previous.Find(pack.file);
    if (published && published->ver == pack.ver) continue;
    build.packs.push_back(pack);
    builtBundles.insert(pack.bundles.begin(), pack.bundles.end());
  }
  const std::map<std::string, std::string> digests = DigestsOf(staged.writers);
  std::vector<std::string> changed;
  for (const auto& bundle : config.bundles) {
    // A web-only bundle is in no pack; one a rebuilt pack carries is new there anyway.
    if (!packedBundles.count(bundle.name) || builtBundles.count(bundle.name)) continue;
    const std::string before = previous.BundleDigest(bundle.name);
    if (before == digests.at(bundle.name)) continue;
    changed.push_back(bundle.name);
    (before.empty() ? summary.newBundles : summary.changedBundles).push_back(bundle.name);
  }
  const bool manifestChanged = previous.BundleDigest(config.platform) != digests.at(config.platform);
  summary.previousVersion = *previous.Manifest().version;
  if (!changed.empty() || (manifestChanged && build.packs.empty())) {
    PackSpec update{config.UpdatePackFile(), config.version, false, changed};
    const App::UpdateDataItem* published = previous.Find(update.file);
    if (!(published && published->ver == update.ver) &&
        VersionNumber::Of(config.version) <= VersionNumber::Of(*previous.Manifest().version)) {
      std::string names;
      for (const auto& b : changed) names += (names.empty() ? "" : ", ") + b;
      throw PackError("the content changed since the previous release " + *previous.Manifest().version + " (" +
                      (names.empty() ? "the bundle list" : names) + ") but \"version\" is still " + config.version +
                      ": raise it, or devices on " + *previous.Manifest().version + " never fetch the change");
    }
    build.packs.push_back(std::move(update));
  }
  for (const auto& entry : previous.Entries()) {
    bool replaced = std::any_of(build.packs.begin(), build.packs.end(),
                                [&](const PackSpec& pack) { return pack.file == *entry.file; });
    if (!replaced) build.kept.push_back(entry);
  }
  return build;
}

void Packer::CheckPublishedNames(const Settings& settings, const std::vector<PlannedPack>& planned,
                                 const StagedBundles& staged, const PreviousRelease& previous) {
  for (const auto& plan : planned) {
    const App::UpdateDataItem* published = previous.Find(plan.spec->file);
    if (!published || published->ver != plan.spec->ver) continue;
    DigestSink sink;
    sink.Write(std::string(settings.keyLength, '\0'));
    for (const auto& slot : plan.slots) staged.writers.at(slot.key).WriteTo(sink);
    const std::string made = sink.Finish();
    if (published->sha256 && made == *published->sha256) continue;
    throw PackError("pack " + plan.spec->file + ": the previous release published it (ver " + plan.spec->ver +
                    ") with the sha256 " + published->sha256.value_or("(none)") + ", this build makes " + made +
                    "; devices that have it would keep the old bytes: raise \"version\" or give the pack a new name");
  }
}

std::vector<PackSummary::Download> Packer::DownloadCosts(const Settings& settings, const App::UpdateData& remote,
                                                         const PreviousRelease& previous) {
  std::error_code ec;
  const uint64_t manifestBytes = fs::file_size(settings.outDir / "remote" / kUpdateManifest, ec);
  auto bytesOf = [](const App::UpdateDataItem& e) {
    return static_cast<uint64_t>(std::max(0, e.size)) + static_cast<uint64_t>(std::max(0, e.desSize));
  };
  uint64_t full = manifestBytes;
  for (const auto& entry : *remote.list) full += bytesOf(entry);
  // The versions a player can be on: each one the previous release's entries lead to.
  std::map<int32_t, std::string> versions = {
      {VersionNumber::Of(*previous.Manifest().version), *previous.Manifest().version}};
  const int32_t shipped = VersionNumber::Of(settings.config.shippedVersion);
  for (const auto& entry : previous.Entries()) {
    int32_t ver = VersionNumber::Of(entry.ver.value_or(""));
    if (ver >= shipped) versions.emplace(ver, entry.ver.value_or(""));
  }
  std::vector<PackSummary::Download> out;
  for (const auto& [number, version] : versions) {
    // What such a device holds: the shipped packs and every earlier entry up to its version.
    std::set<std::pair<std::string, std::string>> held;
    for (const auto& entry : previous.Entries())
      if (VersionNumber::Of(entry.ver.value_or("")) <= number) held.insert({*entry.file, entry.sha256.value_or("")});
    PackSummary::Download cost{version, 0, manifestBytes, full};
    for (const auto& entry : *remote.list) {
      if (VersionNumber::Of(entry.ver.value_or("")) <= shipped) continue;
      if (held.count({*entry.file, entry.sha256.value_or("")})) continue;
      ++cost.files;
      cost.bytes += bytesOf(entry);
    }
    out.push_back(cost);
  }
  return out;
}

Packer::Settings Packer::ReadSettings() const {
  std::string masterKey =
      options_.describeKey.empty() ? Core::DescriptionFileCodec::BuildMasterKey() : options_.describeKey;
  std::optional<Core::DescriptionFileCodec> codec;
  try {
    codec.emplace(masterKey);
  } catch (const Core::DescriptionFileError& e) {
    throw PackError(std::string("describe key: ") + e.what());
  }
  const fs::path outDir = fs::absolute(options_.outputDir).lexically_normal();
  fs::path configFile = options_.configFile.empty() ? options_.contentDir / "pack.json" : options_.configFile;
  PackConfig config = PackConfig::Load(configFile, options_.contentDir);
  int keyLength = options_.fileKeyLength.value_or(config.fileKeyLength);
  if (keyLength < 1 || keyLength > 255)
    throw PackError("file key length must be from 1 to 255, got " + std::to_string(keyLength));
  if (config.downloadRoot && !config.downloadRoot->empty() && config.downloadRoot->back() != '/')
    Log::WarningFormat(
        "downloadRoot \"{0}\" does not end with \"/\": a pack's address is downloadRoot followed "
        "directly by its file name",
        *config.downloadRoot);
  return {std::move(*codec), std::move(config), static_cast<size_t>(keyLength), options_.contentDir, outDir};
}

DependencyGraph Packer::CheckDependencies(const PackConfig& config, const ContentCatalog& catalog) {
  std::vector<std::string> bundleNames;
  for (const auto& b : config.bundles) bundleNames.push_back(b.name);
  DependencyGraph graph(bundleNames, catalog.Dependencies());
  graph.CheckAcyclic();
  for (const auto& b : config.bundles) {
    if (b.web && !graph.DependenciesOf(b.name).empty())
      Log::WarningFormat(
          "web bundle {0} depends on other bundles; a single-bundle file does not open them, so "
          "they must be open already when it is loaded",
          b.name);
  }

  // Until the first update the app has only the shipped packs.
  std::set<std::string> shippedBundles;
  for (const auto& p : config.packs)
    if (p.shipped) shippedBundles.insert(p.bundles.begin(), p.bundles.end());
  for (const auto& name : shippedBundles)
    for (const auto& dep : graph.DependenciesOf(name))
      if (!shippedBundles.count(dep))
        Log::WarningFormat(
            "shipped bundle {0} depends on {1}, which no shipped pack holds; it opens only after "
            "an update brought {1}",
            name, dep);
  return graph;
}

std::vector<std::string> Packer::ListShippedFiles(const PackConfig& config) const {
  const fs::path folder = options_.contentDir / kShippedSource;
  std::vector<std::string> files = ListVisibleFiles(folder);
  std::set<std::string> reserved = {kUpdateManifest};
  for (const auto& p : config.packs) {
    if (!p.shipped) continue;
    reserved.insert(Engine::AssetName::Lower(p.file));
    reserved.insert(Engine::AssetName::Lower(p.file + ".des"));
  }
  for (const auto& rel : files)
    if (reserved.count(Engine::AssetName::Lower(rel)))
      throw PackError((folder / rel).string() + ": has the name of a file the packer writes to shipped/");
  return files;
}

void Packer::PrepareOutputFolder(const Settings& settings) {
  CheckOutputFolder(settings.outDir, settings.contentDir);
  std::error_code ec;
  fs::create_directories(settings.outDir, ec);
  if (ec) throw PackError(settings.outDir.string() + ": cannot make the output folder: " + ec.message());
}

Packer::StagedBundles Packer::StageBundles(const PackConfig& config, const ContentCatalog& catalog,
                                           const DependencyGraph& graph, Progress& progress, PackSummary& summary) {
  StagedBundles staged;
  auto assetsByBundle = catalog.AssetsByBundle();
  for (const auto& spec : config.bundles) {
    progress.Step("bundle " + spec.name);
    Engine::BundleWriter writer(spec.name);
    const auto& assets = assetsByBundle[spec.name];
    for (const CatalogAsset* asset : assets) {
      if (asset->payload)
        writer.Add(asset->name, asset->kind, *asset->payload);
      else
        writer.AddFile(asset->name, asset->kind, asset->file, ContentCatalog::SizeOf(*asset));
    }
    summary.bundles.push_back({spec.name, assets.size(), writer.Size(), graph.DependenciesOf(spec.name), spec.web});
    summary.assets += assets.size();
    staged.writers.emplace(spec.name, std::move(writer));
    staged.inputs.emplace(spec.name, InputsOfAssets(assets));
  }

  progress.Step("manifest bundle " + config.platform);
  std::vector<Engine::BundleManifest::Bundle> list;
  for (const auto& b : config.bundles) list.push_back({b.name, graph.DependenciesOf(b.name)});
  Engine::BundleWriter manifest(config.platform);
  const std::string manifestBytes = Engine::BundleManifest::Encode(list);
  manifest.Add(kManifestAsset, AssetKind::BundleManifest, manifestBytes);
  staged.writers.emplace(config.platform, std::move(manifest));
  staged.inputs.emplace(config.platform, Sha256::Of(manifestBytes));
  return staged;
}

// Every pack is laid out (and its limits checked) before anything is written.
std::vector<Packer::PlannedPack> Packer::LayOutPacks(const Settings& settings, const std::vector<PackSpec>& packs,
                                                     const StagedBundles& staged) {
  const PackConfig& config = settings.config;
  std::vector<PlannedPack> planned;
  for (const auto& pack : packs) {
    std::vector<std::pair<std::string, uint64_t>> contents = {
        {config.platform, staged.writers.at(config.platform).Size()}};
    for (const auto& b : pack.bundles) contents.emplace_back(b, staged.writers.at(b).Size());
    planned.push_back({&pack, PackLayout::Lay(pack.file, settings.keyLength, contents)});
  }
  return planned;
}

void Packer::ClearEarlierOutput(const fs::path& outDir) {
  std::error_code ec;
  for (const char* folder : {"shipped", "remote", "web"}) {
    fs::remove_all(outDir / folder, ec);
    if (ec) throw Engine::IOError((outDir / folder).string() + ": cannot remove the earlier output: " + ec.message());
  }
  fs::remove(outDir / kInputsRecord, ec);
  WriteWhole(outDir / kOutputMarker,
             "This folder was written by vestan-pack; it replaces shipped/, remote/ and web/.\n");
}

Packer::Manifests Packer::WritePacks(const Settings& settings, const UpdateBuild& build,
                                     const std::vector<PlannedPack>& planned, const StagedBundles& staged,
                                     const EarlierPacks& earlier, Progress& progress, PackSummary& summary) const {
  const PackConfig& config = settings.config;
  Manifests manifests;
  manifests.remote.version = config.version;
  manifests.shipped.version = config.shippedVersion;
  for (auto* manifest : {&manifests.remote, &manifests.shipped}) {
    manifest->list.emplace();
    manifest->downloadRoot = config.downloadRoot;
    manifest->updateURL = config.updateURL;
    manifest->tag = config.tag;
  }
  for (const auto& entry : build.kept) KeepPack(settings, entry, manifests, summary);
  FileKeyGenerator keys(options_.seed);
  for (const auto& plan : planned) {
    progress.Step("pack " + plan.spec->file);
    auto before = earlier.inputs.find(plan.spec->file);
    if (before != earlier.inputs.end() && before->second == InputsOf(settings, plan, staged) &&
        ReusePack(settings, plan, earlier, manifests, summary))
      continue;
    if (!earlier.entries.empty()) RemovePackFiles(settings.outDir, plan.spec->file);
    WritePack(settings, plan, staged, keys, manifests, summary);
  }
  return manifests;
}

// Writes the pack into remote/ (and shipped/ for a shipped pack) with its description file, and
// records it in the manifests and the summary.
void Packer::WritePack(const Settings& settings, const PlannedPack& plan, const StagedBundles& staged,
                       const FileKeyGenerator& keys, Manifests& manifests, PackSummary& summary) {
  const PackSpec& pack = *plan.spec;
  const fs::path& outDir = settings.outDir;
  fs::path packPath = outDir / "remote" / fs::path(pack.file);
  // One pass writes the pack and takes its digest.
  PackOutput output(packPath);
  output.Write(std::string(settings.keyLength, '\0'));  // the prefix, never read
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& slot : plan.slots) {
    // Each bundle's own digest lets the app check a bundle when it opens it, without the pack.
    output.BeginBundle();
    staged.writers.at(slot.key).WriteTo(output);
    items.push_back({{"key", slot.key},
                     {"off", slot.off},
                     {"len", static_cast<int32_t>(slot.length)},
                     {"sha256", output.EndBundle()}});
  }
  const std::string packDigest = output.Finish();
  nlohmann::ordered_json index = {{"items", items}};
  auto key = keys.KeyFor(pack.file, settings.keyLength);
  auto des = settings.codec.Encode(key, index.dump());
  const std::string_view desBytes(reinterpret_cast<const char*>(des.data()), des.size());
  fs::path desPath = packPath;
  desPath += ".des";
  WriteWhole(desPath, desBytes);

  uint64_t packSize = PackLayout::PackSize(settings.keyLength, plan.slots);
  App::UpdateDataItem item;
  item.file = pack.file;
  item.ver = pack.ver;
  item.sha256 = packDigest;
  // The index is checked like the pack: under a signed manifest it cannot be swapped either.
  if (des.size() <= static_cast<size_t>(INT32_MAX)) item.desSize = static_cast<int32_t>(des.size());
  item.desSha256 = Sha256::Of(desBytes);
  if (packSize <= PackLayout::kMaxOffset) {
    item.size = static_cast<int32_t>(packSize);
  } else {
    Log::WarningFormat(
        "pack {0} is {1} bytes, more than the update manifest's size can hold; its entry has size 0 "
        "(no length check, its sha256 still checks it)",
        pack.file, packSize);
  }
  manifests.remote.list->push_back(item);
  if (pack.shipped) {
    manifests.shipped.list->push_back(item);
    ShareInto(packPath, outDir / "shipped" / pack.file);
    WriteWhole(outDir / "shipped" / (pack.file + ".des"), desBytes);
  }
  PackSummary::Pack report{pack.file, pack.ver, pack.shipped, {}, packSize, *item.sha256};
  for (const auto& slot : plan.slots) report.bundles.push_back(slot.key);
  summary.packs.push_back(std::move(report));
}

// A pack of the previous release, its files as they were published (devices have them).
void Packer::KeepPack(const Settings& settings, const App::UpdateDataItem& entry, Manifests& manifests,
                      PackSummary& summary) const {
  const std::string& file = *entry.file;
  const fs::path outDir = settings.outDir;
  for (const std::string& name : {file, file + ".des"})
    ShareInto(options_.previousDir / name, outDir / "remote" / name);
  manifests.remote.list->push_back(entry);
  auto configured = std::find_if(settings.config.packs.begin(), settings.config.packs.end(),
                                 [&](const PackSpec& pack) { return pack.file == file; });
  const bool shipped = configured != settings.config.packs.end() && configured->shipped;
  if (shipped) {
    manifests.shipped.list->push_back(entry);
    for (const std::string& name : {file, file + ".des"})
      ShareInto(outDir / "remote" / name, outDir / "shipped" / name);
  }
  summary.packs.push_back({file,
                           entry.ver.value_or(""),
                           shipped,
                           {},
                           static_cast<uint64_t>(std::max(0, entry.size)),
                           entry.sha256.value_or(""),
                           true});
}

// Single-bundle files: a prefix of the bundle name's length + 1 bytes (the name and a line
// break), then the bundle.
void Packer::WriteWebBundles(const Settings& settings, const StagedBundles& staged, Progress& progress,
                             PackSummary& summary) {
  for (const auto& spec : settings.config.bundles) {
    if (!spec.web) continue;
    progress.Step("web bundle " + spec.name);
    OutputFile out(settings.outDir / "web" / fs::path(spec.name + ".bundle"));
    out.Write(spec.name + "\n");
    out.Append(staged.writers.at(spec.name));
    out.Close();
    ++summary.webFiles;
  }
}

void Packer::CopyShippedFiles(const Settings& settings, const std::vector<std::string>& files,
                              PackSummary& summary) const {
  const fs::path folder = options_.contentDir / kShippedSource;
  for (const auto& rel : files) CopyInto(folder / rel, settings.outDir / "shipped" / fs::path(rel));
  summary.shippedFiles = files.size();
}

void Packer::WriteManifests(const Settings& settings, Manifests& manifests, const ManifestSigner* signer) {
  if (signer) {
    manifests.shipped.publicKey = signer->PublicKeyBase64();
    signer->Sign(manifests.remote);
  }
  WriteWhole(settings.outDir / "remote" / kUpdateManifest, manifests.remote.ToJson(2) + "\n");
  WriteWhole(settings.outDir / "shipped" / kUpdateManifest, manifests.shipped.ToJson(2) + "\n");
}

}  // namespace Vestan::Pack
