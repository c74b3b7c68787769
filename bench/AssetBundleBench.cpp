// Opening a bundle inside a large pack must cost the same as inside a small one (only the
// table is read), and loading many small assets must read little more than their payloads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

using namespace Engine;

namespace {
// Measures what reading asset bundles costs, both in time and in bytes taken from disk. Each
// benchmark writes its own file under a randomly numbered temporary name, reads it back through
// AssetBundle or BundleFile inside the timed loop, and removes it at the end. Byte figures come
// from BundleFile's counter, which the benchmarks share, so each one resets it or takes
// differences. Results are checked after the loop, and a run that did not do its reads is reported
// through SkipWithError.
std::filesystem::path TempPath(const std::string& name) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() / ("vestan-bench-" + std::to_string(rd()) + "-" + name);
}

// A typical UI bundle: 200 assets of 2 KiB.
BundleWriter UiBundle() {
  BundleWriter writer("app/ui");
  std::string payload(2048, 'p');
  for (int i = 0; i < 200; ++i) writer.Add("assets/app/ui/item" + std::to_string(i) + ".txt", AssetKind::Text, payload);
  return writer;
}

// A pack file of packSize bytes, all hole but the bundle at its end; returns the bundle's offset.
uint64_t WritePack(const std::filesystem::path& path, uint64_t packSize, const BundleWriter& writer) {
  // The subtraction is unsigned, so packSize must be at least writer.Size(). The 409,600 payload
  // bytes of UiBundle leave room for its table even in a 1 MiB pack.
  uint64_t offset = packSize - writer.Size();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Seeking past the end of the empty file and writing there leaves the gap unwritten, so a 1 GiB
  // pack costs no more writing than a small one.
  out.seekp(static_cast<std::streamoff>(offset));
  writer.WriteTo(out);
  return offset;
}

void OpenBundleInPack(benchmark::State& state) {
  uint64_t packSize = static_cast<uint64_t>(state.range(0));
  auto path = TempPath("pack.bin");
  uint64_t offset = WritePack(path, packSize, UiBundle());
  // Building the pack is done by now; from here the counter sees only the opens of the loop.
  BundleFile::ResetBytesRead();
  for (auto _ : state) {
    auto bundle = AssetBundle::LoadFromFile(path, offset);
    if (!bundle) {
      state.SkipWithError("bundle did not open");
      break;
    }
    bundle->Unload(false);
  }
  state.counters["pack_bytes"] = static_cast<double>(packSize);
  // Taken before the checking open below, whose reads would otherwise be added to the average.
  state.counters["bytes_read_per_open"] =
      static_cast<double>(BundleFile::BytesRead()) / static_cast<double>(state.iterations());
  auto opened = AssetBundle::LoadFromFile(path, offset);
  if (!opened || opened->GetAllAssetNames().size() != 200) state.SkipWithError("bundle lacks its 200 assets");
  if (opened) opened->Unload(false);
  std::filesystem::remove(path);
}
BENCHMARK(OpenBundleInPack)->Arg(1 << 20)->Arg(int64_t{1} << 30)->Unit(benchmark::kMicrosecond);

void LoadManySmallTexts(benchmark::State& state) {
  const int count = 10000;
  BundleWriter writer("app/configs");
  uint64_t payloadBytes = 0;
  for (int i = 0; i < count; ++i) {
    std::string text = "{\"id\": " + std::to_string(i) + ", \"name\": \"item " + std::to_string(i) + "\"}";
    // The size varies with the digits of i: 27 bytes for i = 7, 33 for i = 1234.
    payloadBytes += text.size();
    writer.Add("assets/app/configs/c" + std::to_string(i) + ".json", AssetKind::Text, text);
  }
  auto path = TempPath("texts.bundle");
  writer.WriteToFile(path);
  auto bundle = AssetBundle::LoadFromFile(path);
  std::vector<std::string> names = bundle->GetAllAssetNames();

  uint64_t loadBytes = 0;
  size_t loaded = 0;
  for (auto _ : state) {
    // The counter keeps running, so the difference leaves out what opening the bundle read.
    uint64_t before = BundleFile::BytesRead();
    for (const auto& name : names) {
      auto asset = bundle->LoadAsset<TextAsset>(name);
      loaded += asset != nullptr;
      benchmark::DoNotOptimize(asset);
    }
    loadBytes += BundleFile::BytesRead() - before;
    state.PauseTiming();
    // No asset outlives its turn of the inner loop, so none is still in use here. The clearing
    // stays outside the timing.
    Resources::UnloadUnusedAssets();  // the next round reads everything again
    state.ResumeTiming();
  }
  // loaded and loadBytes add up over all rounds, hence the factor of iterations. Fewer bytes than
  // the payloads would mean that some texts came from memory.
  if (names.size() != static_cast<size_t>(count) || loaded != static_cast<size_t>(state.iterations()) * count ||
      loadBytes < payloadBytes * state.iterations())
    state.SkipWithError("not every text was loaded and read");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["payload_bytes_per_asset"] = static_cast<double>(payloadBytes) / count;
  state.counters["read_over_payload"] =
      static_cast<double>(loadBytes) / static_cast<double>(payloadBytes * state.iterations());
  bundle->Unload(true);
  std::filesystem::remove(path);
}
BENCHMARK(LoadManySmallTexts)->Unit(benchmark::kMillisecond);

// The design choice behind loads: keep the bundle's file open, or open it for every read.
void ReadSmallPayload(benchmark::State& state) {
  bool reopen = state.range(0) != 0;
  auto path = TempPath("reads.bin");
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(1 << 20, 'r');
  }
  std::string error;
  auto kept = BundleFile::Open(path, error);
  char buffer[64];
  uint64_t offset = 0;
  bool read = kept != nullptr;
  for (auto _ : state) {
    // Steps by 4160 bytes and wraps at 1,048,512, so that 64 bytes always remain before the end of
    // the file. After 1,048,320 comes 3968 rather than the first 4160, so the second pass reads
    // other places.
    offset = (offset + 4096 + 64) % ((1 << 20) - 64);
    if (reopen) {
      // Opened within the timed loop, so the cost of opening is part of each read.
      auto file = BundleFile::Open(path, error);
      read &= file && file->ReadAt(offset, buffer, sizeof buffer, error);
    } else {
      read &= kept && kept->ReadAt(offset, buffer, sizeof buffer, error);
    }
    benchmark::DoNotOptimize(buffer);
  }
  // A single failed read leaves the flag false for good. The buffer is looked at only when every
  // read succeeded, and any offset must give 'r'.
  if (!read || buffer[0] != 'r') state.SkipWithError(("a read failed: " + error).c_str());
  state.SetLabel(reopen ? "open per read" : "kept handle");
  std::filesystem::remove(path);
}
BENCHMARK(ReadSmallPayload)->Arg(0)->Arg(1);

// A small payload read from an open bundle inside a pack, next to the same read through a kept
// file handle (ReadSmallPayload/0 in the same run is the anchor).
void ReadSmallPayloadFromOpenBundle(benchmark::State& state) {
  BundleWriter writer("app/reads");
  for (int i = 0; i < 200; ++i)
    writer.Add("assets/app/reads/p" + std::to_string(i) + ".bytes", AssetKind::Text, std::string(64, 'r'));
  auto path = TempPath("bundle-reads.bin");
  uint64_t offset = WritePack(path, 1 << 20, writer);
  auto bundle = AssetBundle::LoadFromFile(path, offset);
  std::vector<std::string> names = bundle->GetAllAssetNames();
  if (!bundle || names.size() != 200) {
    state.SkipWithError("bundle did not open with its 200 payloads");
    std::filesystem::remove(path);
    return;
  }
  size_t i = 0;
  bool read = true;
  for (auto _ : state) {
    auto bytes = bundle->LoadAssetBytes(names[i]);
    // 67 shares no factor with 200, so the index goes 0, 67, 134, 1 and so on, reaching every name
    // once in 200 reads without taking neighbours in turn.
    i = (i + 67) % names.size();
    read &= bytes && bytes->size() == 64;
    benchmark::DoNotOptimize(bytes);
  }
  if (!read) state.SkipWithError("a payload was not read");
  bundle->Unload(true);
  std::filesystem::remove(path);
}
BENCHMARK(ReadSmallPayloadFromOpenBundle);
}  // namespace
