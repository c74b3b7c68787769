// The start-up update flow fetching 40 packs of 256 KiB (each with its description file) from a
// loopback server that waits 50 ms before every answer, a stand-in for a mobile round trip.
// maxConcurrentDownloads 1 (one pair after the other, the anchor) next to 6. Goal: at least 4
// times faster with 6. The flow checks each pack's length and SHA-256; the benchmark also checks
// that every pack and description file in the data folder holds the served bytes and that the
// server was asked for each once per iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/app/AutoUpdate.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPacks = 40;
constexpr size_t kPackBytes = 256 * 1024;
constexpr double kRoundTripSeconds = 0.05;

// Notes the end of the download step and the failures before it. The packs are not bundles:
// the mount that follows the downloads is no part of the work measured, and its failure is let be.
class BenchAutoUpdate : public App::AutoUpdate {
 public:
  static constexpr std::string_view TypeName = "BenchAutoUpdate";
  bool Finished() const { return _isDownloadCompleted; }
  int failed = 0;

 protected:
  void OnFail(const std::string& msg) override {
    AutoUpdate::OnFail(msg);
    if (_isDownloadCompleted) return;
    ++failed;
    std::fprintf(stderr, "update failed: %s\n", msg.c_str());
  }
};

std::string Sha256(const std::string& bytes) {
  return Vestan::Support::AssetUpdate::Sha256Hex(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The shipped folder (no packs, version 1.0.0) and the server: its manifest (1.0.1) lists the
// 40 packs.
struct Content {
  Content() {
    server.Start();
    App::UpdateData remote;
    remote.version = "1.0.1";
    remote.downloadRoot = server.Url("/packs/");
    remote.updateURL = server.Url("/update.txt");
    remote.list.emplace();
    const uint8_t key[] = {1, 2, 3, 4};
    for (int i = 0; i < kPacks; ++i) {
      std::string name = "p" + std::to_string(i) + ".pack";
      std::string pack(kPackBytes, '\0');
      for (size_t b = 0; b < pack.size(); ++b) pack[b] = static_cast<char>((b * 2654435761u + i) >> 11);
      auto des = Vestan::Core::DescriptionFileCodec().Encode(key, "{\"pack\": " + std::to_string(i) + "}");
      files[name] = pack;
      files[name + ".des"] = std::string(des.begin(), des.end());
      App::UpdateDataItem item;
      item.file = name;
      item.ver = "1.0.1";
      item.size = static_cast<int32_t>(pack.size());
      item.sha256 = Sha256(pack);
      item.desSize = static_cast<int32_t>(des.size());
      item.desSha256 = Sha256(files[name + ".des"]);
      remote.list->push_back(item);
    }
    Answer("/update.txt", remote.ToJson());
    for (const auto& [name, bytes] : files) Answer("/packs/" + name, bytes);

    App::UpdateData shipped = remote;
    shipped.version = "1.0.0";
    shipped.list.emplace();
    dir.Write("shipped/update.txt", shipped.ToJson(2));
  }

  void Answer(const std::string& path, const std::string& body) {
    Testing::LoopbackHttpServer::Reply reply;
    reply.body = body;
    reply.delaySeconds = kRoundTripSeconds;
    server.Answer(path, reply);
  }

  // Empty when every file arrived whole and each was asked for once per iteration.
  std::string CheckWork(int64_t iterations) const {
    for (const auto& [name, bytes] : files) {
      if (Testing::ReadFile(Engine::Paths::dataFolder() / name) != bytes) return name + " is not the served file";
      size_t asked = server.RequestsTo("/packs/" + name).size();
      if (asked != static_cast<size_t>(iterations)) {
        return name + " was asked for " + std::to_string(asked) + " times in " + std::to_string(iterations) +
               " iterations";
      }
    }
    return "";
  }

  Testing::TempDir dir;
  Testing::LoopbackHttpServer server;
  std::map<std::string, std::string> files;
};

Content& Shared() {
  static Content content;
  return content;
}

void UpdateFlowDownload(benchmark::State& state) {
  auto& content = Shared();
  const size_t askedBefore = content.server.RequestsTo("/packs/p0.pack").size();
  int failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh start: a new world, an empty home (no installed manifest, no packs).
    Engine::ResetRegistry::ResetAll();
    fs::remove_all(content.dir / "home");
    Engine::Paths::SetShippedFolder(content.dir / "shipped");
    Engine::Paths::SetHome(content.dir / "home");
    Engine::Log::SetConsoleEnabled(false);
    auto* update = Engine::SceneObject::Create("Update")->AddComponent<BenchAutoUpdate>();
    update->maxConcurrentDownloads = static_cast<int32_t>(state.range(0));
    state.ResumeTiming();

    while (!update->Finished() && update->failed == 0) Engine::World::Current().Step();
    failed = update->failed;
    if (failed) break;
  }
  Engine::Log::SetConsoleEnabled(true);
  if (failed) {
    state.SkipWithError("the update failed");
    return;
  }
  std::string wrong = content.CheckWork(static_cast<int64_t>(askedBefore) + state.iterations());
  if (!wrong.empty()) {
    std::fprintf(stderr, "UpdateFlowDownload: %s\n", wrong.c_str());
    state.SkipWithError(wrong.c_str());
    return;
  }
  state.SetBytesProcessed(state.iterations() * kPacks * static_cast<int64_t>(kPackBytes));
}

}  // namespace

BENCHMARK(UpdateFlowDownload)
    ->Arg(1)
    ->Arg(6)
    ->ArgName("maxConcurrentDownloads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
