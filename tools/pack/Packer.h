#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/DocumentValidator.h"
#include "shell/manifest/UpdateData.h"
#include "tools/pack/PackConfig.h"
#include "tools/pack/PackSummary.h"

namespace Vestan::Pack {

class ContentCatalog;
class DependencyGraph;
class FileKeyGenerator;
class ManifestSigner;
class PreviousRelease;

struct PackProgress {
  size_t step = 0;  // 1-based
  size_t total = 0;
  std::string text;  // what is being made
};

struct PackOptions {
  std::filesystem::path contentDir;
  std::filesystem::path outputDir;
  std::filesystem::path configFile;   // empty: pack.json in the content folder
  std::optional<uint64_t> seed;       // file keys from the seed: the same input gives the same bytes
  std::optional<int> fileKeyLength;   // overrides the configuration's fileKeyLength
  std::string describeKey;            // empty: the build's description master key
  std::filesystem::path signKeyFile;  // Ed25519 private key (PEM); empty: manifests go unsigned
  // With a seed: a pack whose inputs (its bundles' sources, the settings) are those of the
  // earlier run into the same output folder is kept as it lies there instead of written again.
  bool reuseUnchangedPacks = false;
  // Scenes and templates are checked as the host reads them (see DocumentValidator); off only
  // for tests that ship a broken document on purpose.
  bool checkDocuments = true;
  DocumentValidator::Check checkDocument;  // empty: the checker module
  // An earlier run's remote/ folder: an update build keeps its packs as published and puts only
  // new and changed bundles into the new version's update pack (PackConfig::updatePack).
  std::filesystem::path previousDir;
  std::function<void(const PackProgress&)> progress;
};

// Turns a content folder into what a shipped app and an update server need:
//   <out>/shipped/  update.txt, the shipped packs and their .des files, Shipped/ of the content
//   <out>/remote/   update.txt (the server's manifest), every pack and its .des file
// Given a signing key, the server's manifest is signed and the shipped one names the public key.
//   <out>/web/      single-bundle files, <bundle name>.bundle
// Everything is checked and laid out before the output folder is touched.
class Packer {
 public:
  explicit Packer(PackOptions options);
  // Throws PackError (or Engine::IOError for a failing disk) with the reason.
  PackSummary Run();

  // Marks an output folder as the packer's, so a later run may replace what it wrote there.
  static constexpr const char* kOutputMarker = ".vestan-pack";
  // The inputs digest of each pack of the last run, for reuseUnchangedPacks.
  static constexpr const char* kInputsRecord = ".vestan-pack-inputs.json";

 private:
  // The phases of a run, in order; the first ones only read and check, so any fault stops the
  // run before the output folder is touched. The state they hand on is defined in Packer.cpp.
  struct Settings;
  struct StagedBundles;
  struct PlannedPack;
  struct Manifests;
  struct EarlierPacks;
  class Progress;
  // The packs an update build writes (the configured ones the previous release did not publish
  // under their version, then the update pack) and the previous entries it keeps.
  struct UpdateBuild {
    std::vector<PackSpec> packs;
    std::vector<App::UpdateDataItem> kept;
  };

  Settings ReadSettings() const;
  static DependencyGraph CheckDependencies(const PackConfig& config, const ContentCatalog& catalog);
  std::vector<std::string> ListShippedFiles(const PackConfig& config) const;
  static void PrepareOutputFolder(const Settings& settings);
  static StagedBundles StageBundles(const PackConfig& config, const ContentCatalog& catalog,
                                    const DependencyGraph& graph, Progress& progress, PackSummary& summary);
  static UpdateBuild PlanUpdate(const Settings& settings, const StagedBundles& staged, const PreviousRelease& previous,
                                PackSummary& summary);
  static std::vector<PlannedPack> LayOutPacks(const Settings& settings, const std::vector<PackSpec>& packs,
                                              const StagedBundles& staged);
  // Throws PackError for a pack the previous release published under the same name and version
  // with other bytes.
  static void CheckPublishedNames(const Settings& settings, const std::vector<PlannedPack>& planned,
                                  const StagedBundles& staged, const PreviousRelease& previous);
  static void ClearEarlierOutput(const std::filesystem::path& outDir);
  EarlierPacks ReadEarlierPacks(const Settings& settings) const;
  std::string InputsOf(const Settings& settings, const PlannedPack& plan, const StagedBundles& staged) const;
  Manifests WritePacks(const Settings& settings, const UpdateBuild& build, const std::vector<PlannedPack>& planned,
                       const StagedBundles& staged, const EarlierPacks& earlier, Progress& progress,
                       PackSummary& summary) const;
  void KeepPack(const Settings& settings, const App::UpdateDataItem& entry, Manifests& manifests,
                PackSummary& summary) const;
  static std::vector<PackSummary::Download> DownloadCosts(const Settings& settings, const App::UpdateData& remote,
                                                          const PreviousRelease& previous);
  static void WritePack(const Settings& settings, const PlannedPack& plan, const StagedBundles& staged,
                        const FileKeyGenerator& keys, Manifests& manifests, PackSummary& summary);
  static bool ReusePack(const Settings& settings, const PlannedPack& plan, const EarlierPacks& earlier,
                        Manifests& manifests, PackSummary& summary);
  static void WriteWebBundles(const Settings& settings, const StagedBundles& staged, Progress& progress,
                              PackSummary& summary);
  void CopyShippedFiles(const Settings& settings, const std::vector<std::string>& files, PackSummary& summary) const;
  static void WriteManifests(const Settings& settings, Manifests& manifests, const ManifestSigner* signer);

  PackOptions options_;
};

}  // namespace Vestan::Pack
