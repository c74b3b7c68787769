// The content store: start-up over many packs next to the bare cost of reading and parsing
// their description files, and a load from a bundle that is already open.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/AssetCollection.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/core/Loader.h"
#include "shell/core/ShellRegistration.h"
#include "shell/utils/JsonMapper.h"

namespace {

namespace fs = std::filesystem;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::AssetCollection;
using Vestan::Core::Loader;

constexpr int kPacks = 200;
constexpr int kBundlesPerPack = 100;  // 20,000 bundle keys in the default content
constexpr size_t kFileKeyLength = 16;

std::vector<uint8_t> FileKey(int pack) {
  std::vector<uint8_t> key(kFileKeyLength);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(pack * 31 + i * 7 + 1);
  return key;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Packs of 100 small bundles each, the last also holding the platform manifest of all of them;
// the packs are laid out as the packer lays them out.
struct Content {
  fs::path dir;
  std::vector<std::string> packs;
  explicit Content(int packCount) {
    char pattern[] = "/tmp/vestan-store-bench-XXXXXX";
    dir = mkdtemp(pattern);
    Engine::Paths::SetShippedFolder(dir);
    Engine::Paths::SetHome(dir / "home");
    Vestan::Core::DescriptionFileCodec codec;
    std::vector<Engine::BundleManifest::Bundle> manifest;
    for (int p = 0; p < packCount; ++p) {
      std::string pack(kFileKeyLength, '\0');
      nlohmann::json items = nlohmann::json::array();
      auto add = [&](const std::string& key, const std::string& bytes) {
        items.push_back({{"key", key}, {"off", pack.size() - kFileKeyLength}, {"len", bytes.size()}});
        pack += bytes;
      };
      for (int b = 0; b < kBundlesPerPack; ++b) {
        std::string name = fmt::format("app/group{:03}/bundle{:03}", p, b);
        Engine::BundleWriter writer(name);
        writer.Add(fmt::format("assets/app/group{:03}/bundle{:03}/notes.txt", p, b), Engine::AssetKind::Text,
                   "some text of a bundle");
        add(name, writer.ToBytes());
        manifest.push_back({name, {}});
      }
      if (p == packCount - 1) {
        Engine::BundleWriter writer("Android");
        writer.Add("AssetBundleManifest", Engine::AssetKind::BundleManifest, Engine::BundleManifest::Encode(manifest));
        add("Android", writer.ToBytes());
      }
      std::string path = (dir / fmt::format("pack{:03}.pack", p)).string();
      WriteFile(path, pack);
      auto des = codec.Encode(FileKey(p), nlohmann::json{{"items", items}}.dump());
      WriteFile(path + AssetCollection::DesExt, std::string(des.begin(), des.end()));
      packs.push_back(path);
    }
    Engine::Log::SetConsoleEnabled(false);
    Vestan::RegisterJsonTypes();
    Vestan::Utils::JsonMapper::Install();
    AssetBundleLoader::Platform = "Android";
    AssetBundleLoader::IsUsing = true;
  }
  ~Content() { fs::remove_all(dir); }
};

// The content of a number of bundle keys (a multiple of 100), made once per run.
Content& ContentOf(int64_t keys) {
  static std::map<int64_t, std::unique_ptr<Content>> made;
  auto& slot = made[keys];
  if (!slot) slot = std::make_unique<Content>(static_cast<int>(keys / kBundlesPerPack));
  return *slot;
}

Content& TheContent() { return ContentOf(kPacks * kBundlesPerPack); }

size_t HeapInUse() { return mallinfo2().uordblks; }

// Resident pages of the process, from the second field of /proc/self/statm.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Seconds per key, comparable across the sizes.
void PerKey(benchmark::State& state, int64_t keys) {
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: every description file read whole, unscrambled in place and parsed as JSON.
void BM_ReadAndParseDescriptionsOnly(benchmark::State& state) {
  auto& content = ContentOf(state.range(0));
  size_t entries = 0;
  for (auto _ : state) {
    entries = 0;
    for (size_t p = 0; p < content.packs.size(); ++p) {
      std::ifstream in(content.packs[p] + AssetCollection::DesExt, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t n = bytes[0];
      Vestan::Core::DescriptionFileCodec::Scramble(bytes, FileKey(static_cast<int>(p)), 1 + n, bytes.size() - 1 - n);
      auto json = nlohmann::json::parse(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(n), bytes.end());
      entries += json["items"].size();
    }
    benchmark::DoNotOptimize(entries);
  }
  // Every bundle key and the platform bundle.
  if (entries != static_cast<size_t>(state.range(0)) + 1) state.SkipWithError("wrong entry count");
  PerKey(state, state.range(0));
}
BENCHMARK(BM_ReadAndParseDescriptionsOnly)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The pack index alone; heap_bytes_per_key is the heap the finished index holds.
void BM_AssetCollectionStartup(benchmark::State& state) {
  auto& content = ContentOf(state.range(0));
  double held = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    AssetCollection collection;
    collection.Startup(content.packs);
    held = static_cast<double>(HeapInUse() - before);
    if (collection.Count() != state.range(0) + 1) state.SkipWithError("wrong count");
  }
  PerKey(state, state.range(0));
  state.counters["heap_bytes_per_key"] = held / static_cast<double>(state.range(0));
}
BENCHMARK(BM_AssetCollectionStartup)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The store's whole start-up: the index and the platform manifest; heap_bytes_per_key is what
// the store holds afterwards (index, manifest and name table), less what it held before.
// rss_bytes_per_key is the growth of resident memory over the first start-up, with the freed
// pages of earlier runs handed back first, so it also counts what malloc keeps of the start-up's
// own passing buffers. Run one size alone for a clean figure.
void BM_AssetBundleLoaderStartup(benchmark::State& state) {
  auto& content = ContentOf(state.range(0));
  double held = 0;
  double resident = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AssetBundleLoader::Instance().UnLoadAll(std::nullopt, true);
    AssetBundleLoader::Instance().assetCollection.reset();
    AssetBundleLoader::Instance().manifest.reset();
    AssetBundleLoader::Instance().abNames.reset();
    bool first = held == 0;
    if (first) malloc_trim(0);
    size_t before = HeapInUse();
    size_t residentBefore = ResidentBytes();
    state.ResumeTiming();
    AssetBundleLoader::Instance().Startup(content.packs);
    // The first start-up only: later ones also free the name table of the one before.
    if (first) {
      state.PauseTiming();
      held = static_cast<double>(HeapInUse() - before);
      resident = static_cast<double>(ResidentBytes()) - static_cast<double>(residentBefore);
      state.ResumeTiming();
    }
    if (AssetBundleLoader::Instance().abNames->size() != static_cast<size_t>(state.range(0)))
      state.SkipWithError("no manifest");
  }
  PerKey(state, state.range(0));
  state.counters["heap_bytes_per_key"] = held / static_cast<double>(state.range(0));
  state.counters["rss_bytes_per_key"] = resident / static_cast<double>(state.range(0));
}
BENCHMARK(BM_AssetBundleLoaderStartup)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The manifest part of the start-up: opening the platform bundle and decoding its manifest of
// 20,000 bundles (the engine's decoder), then the store's name table.
void BM_ManifestLoad(benchmark::State& state) {
  auto& content = TheContent();
  AssetBundleLoader::Instance().Startup(content.packs);
  std::shared_ptr<Engine::BundleManifest> manifest;
  for (auto _ : state) {
    manifest = AssetBundleLoader::Instance().LoadAssetBundleManifest();
    benchmark::DoNotOptimize(manifest);
  }
  if (!manifest || manifest->GetAllAssetBundles().size() != static_cast<size_t>(kPacks * kBundlesPerPack))
    state.SkipWithError("no manifest of every bundle");
}
BENCHMARK(BM_ManifestLoad)->Unit(benchmark::kMillisecond);

// The engine's own load of an asset that was loaded before, for comparison with Loader.Load.
void BM_BundleLoadAssetDirect(benchmark::State& state) {
  auto& content = TheContent();
  AssetBundleLoader::Instance().Startup(content.packs);
  auto bundle = AssetBundleLoader::Instance().Load("app/group123/bundle045");
  auto held = bundle->LoadAsset<Engine::TextAsset>("assets/app/group123/bundle045/notes.txt");
  if (!held) state.SkipWithError("asset not found");
  for (auto _ : state) {
    auto asset = bundle->LoadAsset<Engine::TextAsset>("assets/app/group123/bundle045/notes.txt");
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_BundleLoadAssetDirect);

// Loader.Load of an asset whose bundle is open: name derivation, resolution and the map lookup.
void BM_LoaderLoadFromOpenBundle(benchmark::State& state) {
  auto& content = TheContent();
  AssetBundleLoader::Instance().Startup(content.packs);
  Loader::AssetRoot = "Assets/App/";
  auto held = Loader::Load<Engine::TextAsset>("Group123/Bundle045/notes.txt");
  if (!held) state.SkipWithError("asset not found");
  for (auto _ : state) {
    auto asset = Loader::Load<Engine::TextAsset>("Group123/Bundle045/notes.txt");
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_LoaderLoadFromOpenBundle);

// A first read of the asset each time: the bundle is reopened (untimed) so the asset is read and
// decoded again. The engine's own call first, then the same through Loader.Load; both carry
// the same timer pause cost.
void BM_BundleLoadAssetDirectWithRead(benchmark::State& state) {
  auto& content = TheContent();
  AssetBundleLoader::Instance().Startup(content.packs);
  for (auto _ : state) {
    state.PauseTiming();
    AssetBundleLoader::Instance().UnLoad("app/group123/bundle045", true);
    auto bundle = AssetBundleLoader::Instance().Load("app/group123/bundle045");
    state.ResumeTiming();
    auto asset = bundle->LoadAsset<Engine::TextAsset>("assets/app/group123/bundle045/notes.txt");
    if (!asset) state.SkipWithError("asset not found");
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_BundleLoadAssetDirectWithRead);

void BM_LoaderLoadFromOpenBundleWithRead(benchmark::State& state) {
  auto& content = TheContent();
  AssetBundleLoader::Instance().Startup(content.packs);
  for (auto _ : state) {
    state.PauseTiming();
    AssetBundleLoader::Instance().UnLoad("app/group123/bundle045", true);
    AssetBundleLoader::Instance().Load("app/group123/bundle045");
    state.ResumeTiming();
    auto asset = Loader::Load<Engine::TextAsset>("Group123/Bundle045/notes.txt");
    if (!asset) state.SkipWithError("asset not found");
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_LoaderLoadFromOpenBundleWithRead);

}  // namespace
