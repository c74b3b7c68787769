// Installed content kept honest: a start over 200 MB of installed packs, mounting them as today
// next to the same mount after the check of each pack against the record of what was verified;
// opening a bundle with and without its digest check; and an update build of one changed picture
// in 100 MB of content next to the full build, with the bytes a device on the previous version
// downloads next to the bytes of the bundle that holds the picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "shell/core/AssetCollection.h"
#include "shell/core/ShellRegistration.h"
#include "shell/manifest/UpdateData.h"
#include "shell/support/InstalledFiles.h"
#include "shell/utils/JsonMapper.h"
#include "tools/pack/Packer.h"

namespace {

namespace fs = std::filesystem;
using Vestan::Core::AssetCollection;
using Vestan::Support::InstalledFiles;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that do not repeat, so nothing on the way can shrink them.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

std::string Picture(uint8_t red) {
  Engine::Texture2D tile(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tile.SetPixel(x, y, Engine::Color(red / 255.0f, x / 64.0f, y / 64.0f, 1));
  auto png = tile.EncodeToPNG();
  return std::string(png.begin(), png.end());
}

// A content folder of `bundles` bundles of `filesPerBundle` files of 1 MiB each; the first
// bundle also holds the picture. Every bundle lies in base.pack (shipped) but those past
// `shippedBundles`, which go into one update pack each.
struct Content {
  fs::path dir;
  Content(int bundles, int filesPerBundle, int shippedBundles) {
    char pattern[] = "/tmp/vestan-installed-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::string bundleList, packList = R"({"file": "base.pack", "ver": "1.0.0", "bundles": [)";
    for (int b = 0; b < bundles; ++b) {
      for (int f = 0; f < filesPerBundle; ++f)
        WriteFile(dir / fmt::format("content/Assets/App/Group{:03}/part{:03}.bytes", b, f),
                  Noise(size_t{1} << 20, static_cast<uint32_t>(b * 1000 + f)));
      bundleList += fmt::format("{}\"App/Group{:03}\"", b ? ", " : "", b);
      if (b < shippedBundles) packList += fmt::format("{}\"app/group{:03}\"", b ? ", " : "", b);
    }
    packList += "]}";
    for (int b = shippedBundles; b < bundles; ++b)
      packList += fmt::format(R"(, {{"file": "updates/1.0.1/group{:03}.pack", "ver": "1.0.1", "shipped": false,
                                   "bundles": ["app/group{:03}"]}})",
                              b, b);
    SetPicture(200);
    WriteFile(dir / "content/pack.json", fmt::format(R"({{"version": "1.0.1", "shippedVersion": "1.0.0",
      "downloadRoot": "http://127.0.0.1:9/", "bundles": [{}], "packs": [{}]}})",
                                                     bundleList, packList));
  }
  ~Content() { fs::remove_all(dir); }
  void SetPicture(uint8_t red) const { WriteFile(dir / "content/Assets/App/Group000/tile.png", Picture(red)); }
  void SetVersion(const std::string& version) const {
    std::string config = ReadFile(dir / "content/pack.json");
    config.replace(config.find("\"version\": \"") + 12, 5, version);
    WriteFile(dir / "content/pack.json", config);
  }
  Vestan::Pack::PackSummary Pack(const std::string& out, const std::string& previous = "") const {
    Vestan::Pack::PackOptions options;
    options.contentDir = dir / "content";
    options.outputDir = dir / out;
    if (!previous.empty()) options.previousDir = dir / previous / "remote";
    options.seed = 5;
    return Vestan::Pack::Packer(options).Run();
  }
};

void Quiet() {
  static bool done = [] {
    Engine::Log::SetConsoleEnabled(false);
    Vestan::RegisterJsonTypes();
    Vestan::Utils::JsonMapper::Install();
    return true;
  }();
  (void)done;
}

// 200 MiB in 10 packs, installed as the update flow leaves them: every file verified and recorded.
struct Installed {
  Content content{10, 20, 1};
  fs::path data = content.dir / "out/remote";
  App::UpdateData manifest;
  std::vector<std::string> packs;
  Installed() {
    Quiet();
    content.Pack("out");
    // Files verified right after they were written are read again at the next check; installed
    // packs of an earlier start have long settled.
    std::this_thread::sleep_for(std::chrono::nanoseconds(InstalledFiles::kRacyNanoseconds + 100'000'000));
    Engine::Paths::SetHome(content.dir / "home");
    manifest = App::UpdateData::Parse(ReadFile(data / "update.txt"));
    InstalledFiles record = InstalledFiles::Load();
    for (const auto& item : *manifest.list) {
      packs.push_back((data / *item.file).string());
      record.Note(data.string(), *item.file, *item.sha256);
      record.Note(data.string(), *item.file + ".des", *item.desSha256);
    }
    record.Save();
  }
};

Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

// Today's start: the packs' description files read and indexed.
void BM_StartMount(benchmark::State& state) {
  auto& installed = TheInstalled();
  int count = 0;
  for (auto _ : state) {
    AssetCollection store;
    store.Startup(installed.packs);
    count = store.Count();
  }
  if (count != 11) state.SkipWithError("the packs did not mount");
}
BENCHMARK(BM_StartMount)->Unit(benchmark::kMillisecond);

// The same start with each pack and description file checked against the record first, as the
// update flow does before it mounts: a stat per file, no byte read.
void BM_StartMountAfterTheCheck(benchmark::State& state) {
  auto& installed = TheInstalled();
  int count = 0, intact = 0;
  for (auto _ : state) {
    InstalledFiles record = InstalledFiles::Load();
    intact = 0;
    for (const auto& item : *installed.manifest.list) {
      std::string reason;
      intact +=
          record.Check(installed.data.string(), *item.file, *item.sha256, reason) == InstalledFiles::State::Intact;
      intact += record.Check(installed.data.string(), *item.file + ".des", *item.desSha256, reason) ==
                InstalledFiles::State::Intact;
    }
    record.Save();
    AssetCollection store;
    store.Startup(installed.packs);
    count = store.Count();
  }
  if (count != 11 || intact != 20) state.SkipWithError("the packs were not found intact and mounted");
  uint64_t bytes = 0;
  for (const auto& pack : installed.packs) bytes += fs::file_size(pack);
  state.counters["installed_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_StartMountAfterTheCheck)->Unit(benchmark::kMillisecond);

// The first open of a 20 MiB bundle in a start-up: with its digest checked (the whole bundle is
// read once), next to the open without a digest (the table only).
void OpenFirstBundle(benchmark::State& state, bool checked) {
  auto& installed = TheInstalled();
  const std::string pack = installed.packs.back();
  std::string plain = ReadFile(pack + ".des");
  bool opened = false;
  for (auto _ : state) {
    AssetCollection store;
    store.Startup({pack});
    if (!checked) {
      // The same entries without their digests, as a description file written before them.
      auto& items = store.files.at(pack)->items;
      Vestan::Core::AssetDescribeItems bare;
      for (size_t i = 0; i < items.size(); ++i) bare.Add(items.KeyAt(i), items.PlacementAt(i));
      bare.Seal();
      items = std::move(bare);
    }
    auto bundle = store.Load("app/group009");
    opened = static_cast<bool>(bundle);
    if (bundle) bundle->Unload(true);
  }
  if (!opened) state.SkipWithError("the bundle did not open");
}
void BM_OpenBundleChecked(benchmark::State& state) { OpenFirstBundle(state, true); }
void BM_OpenBundleUnchecked(benchmark::State& state) { OpenFirstBundle(state, false); }
BENCHMARK(BM_OpenBundleUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBundleChecked)->Unit(benchmark::kMillisecond);

// 100 MiB of content in 50 bundles; one picture changes. The update build against the previous
// release next to the full build of the same content; the bytes a device on the previous version
// downloads next to the bytes of the picture's bundle.
void BM_UpdateBuildOfOnePicture(benchmark::State& state, bool update) {
  Quiet();
  static Content content{50, 2, 50};
  static bool released = (content.Pack("v1"), content.SetPicture(10), content.SetVersion("1.0.2"), true);
  (void)released;
  Vestan::Pack::PackSummary summary;
  for (auto _ : state) summary = update ? content.Pack("v2", "v1") : content.Pack("full");
  if (!update) return;
  uint64_t bundle = 0;
  for (const auto& b : summary.bundles)
    if (b.name == "app/group000") bundle = b.bytes;
  if (summary.changedBundles != std::vector<std::string>{"app/group000"} || summary.downloads.empty() || !bundle) {
    state.SkipWithError("the update build did not find the one changed bundle");
    return;
  }
  auto manifest = App::UpdateData::Parse(ReadFile(content.dir / "v2/remote/update.txt"));
  const auto& pack = manifest.list->back();
  const uint64_t manifestBytes = fs::file_size(content.dir / "v2/remote/update.txt");
  const auto& fromPrevious = summary.downloads.back();  // a device on 1.0.1
  const double ratio = static_cast<double>(pack.size) / static_cast<double>(bundle);
  state.counters["bundle_bytes"] = static_cast<double>(bundle);
  state.counters["pack_bytes"] = pack.size;
  state.counters["download_bytes"] = static_cast<double>(fromPrevious.bytes);
  state.counters["full_bytes"] = static_cast<double>(fromPrevious.fullBytes);
  state.counters["pack_per_bundle"] = ratio;
  if (fromPrevious.bytes != static_cast<uint64_t>(pack.size + pack.desSize) + manifestBytes)
    state.SkipWithError("a device on the previous version downloads more than the update pack");
  else if (ratio > 1.1)
    state.SkipWithError("the update pack is more than 1.1 times the changed bundle");
}
void BM_FullBuild100MiB(benchmark::State& state) { BM_UpdateBuildOfOnePicture(state, false); }
void BM_UpdateBuild100MiBOnePicture(benchmark::State& state) { BM_UpdateBuildOfOnePicture(state, true); }
BENCHMARK(BM_FullBuild100MiB)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBuild100MiBOnePicture)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
