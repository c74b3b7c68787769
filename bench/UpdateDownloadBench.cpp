// Downloading one 64 MiB pack file (with its small description file) through AssetUpdate from
// a loopback server, next to the curl command downloading the same pack from the same server.
// Goal: at least 0.9 of curl's throughput. Both write into the same folder; AssetUpdate also
// checks the length (and the SHA-256 with sha256:1) and saves atomically (temporary file,
// flushed to the device, renamed). The fair anchor on the disk is therefore curl followed by
// `sync` of the file (sync:1); the plain command (sync:0) stays for reference. Each runs with the
// folder on the disk (memory:0) and in memory (/dev/shm, memory:1, where the flush costs
// nothing), to tell the transfer from the device.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/support/AssetUpdate.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kPackBytes = size_t{64} << 20;
constexpr size_t kChunk = size_t{1} << 20;

// Counts outcomes instead of acting on them.
class BenchUpdate : public Vestan::Support::AssetUpdate {
 public:
  static constexpr std::string_view TypeName = "BenchUpdate";
  int downloaded = 0;
  int failed = 0;

 protected:
  void OnDownloaded(const std::string&) override { ++downloaded; }
  void OnFail(const std::string& msg) override {
    ++failed;
    std::fprintf(stderr, "download failed: %s\n", msg.c_str());
  }
};

fs::path BaseFolder(int64_t place) {
  fs::path base = place == 1 && fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("vestan-bench-update-" + std::to_string(getpid()));
}

struct Server {
  Server() {
    pack.resize(kPackBytes);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= pack.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(&pack[i], &x, 8);
    }
    sha256 =
        Vestan::Support::AssetUpdate::Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(pack.data()), pack.size()));
    // A description file must decode: a key, then a text that begins with "{".
    const uint8_t key[] = {1, 2, 3, 4};
    auto encoded = Vestan::Core::DescriptionFileCodec().Encode(key, "{" + std::string(2048 - 6, ' '));
    des.assign(encoded.begin(), encoded.end());

    // The body streams from the one buffer, so no request copies 64 MiB first.
    auto serve = [](const std::string& body) {
      return [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [&body](size_t offset, size_t, httplib::DataSink& sink) {
                                        size_t length = std::min(kChunk, body.size() - offset);
                                        return sink.write(body.data() + offset, length);
                                      });
      };
    };
    server.Get("/big.pack", serve(pack));
    server.Get("/big.pack.des", serve(des));
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    server.stop();
    if (thread.joinable()) thread.join();
    std::error_code ec;
    for (int64_t place : {0, 1}) fs::remove_all(BaseFolder(place), ec);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  std::string pack, des, sha256;
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

Server& Shared() {
  static Server server;
  return server;
}

void AssetUpdateDownload(benchmark::State& state) {
  auto& server = Shared();
  // A fresh store and world for the folder of this run.
  Engine::ResetRegistry::ResetAll();
  const fs::path folder = BaseFolder(state.range(0));
  fs::create_directories(folder / "shipped");
  Engine::Paths::SetShippedFolder(folder / "shipped");
  Engine::Paths::SetHome(folder / "home");
  Engine::Log::SetConsoleEnabled(false);
  auto* update = Engine::SceneObject::Create("Update")->AddComponent<BenchUpdate>();
  const fs::path saved = Engine::Paths::dataFolder() / "big.pack";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(saved);
    fs::remove(saved.string() + ".des");
    int before = update->downloaded;
    state.ResumeTiming();

    update->DownloadAndSave(server.Url("/big.pack"), "big.pack", static_cast<int32_t>(kPackBytes), std::nullopt,
                            state.range(1) ? std::optional<std::string>(server.sha256) : std::nullopt);
    while (update->downloaded == before && update->failed == 0) Engine::World::Current().Step();
    if (update->failed) {
      state.SkipWithError("the download failed");
      break;
    }
  }
  if (fs::file_size(saved) != kPackBytes) state.SkipWithError("the saved pack has the wrong size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
  Engine::Log::SetConsoleEnabled(true);
}

void CurlCommandDownload(benchmark::State& state) {
  auto& server = Shared();
  const fs::path folder = BaseFolder(state.range(0));
  fs::create_directories(folder);
  const fs::path saved = folder / "curl.pack";
  std::string command = "curl -s -f -o '" + saved.string() + "' '" + server.Url("/big.pack") + "'";
  // As AssetUpdate does before it names the file: its bytes on the device.
  if (state.range(1)) command += " && sync '" + saved.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(saved);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  if (fs::file_size(saved) != kPackBytes) state.SkipWithError("curl saved the wrong size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}

}  // namespace

BENCHMARK(AssetUpdateDownload)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"memory", "sha256"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(CurlCommandDownload)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"memory", "sync"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_MAIN();
