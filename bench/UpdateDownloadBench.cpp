// Downloading one 64 MiB pack file (with its small description file) through AssetUpdate from
// nginx on loopback, next to the curl command downloading the same pack from the same nginx.
// The server is a process of its own, so neither side shares its cores with the server's
// threads inside the measured process. Goal: at least 0.9 of curl's throughput. Both write into
// the same folder; AssetUpdate also checks the length (and the SHA-256 with sha256:1) and saves
// atomically (temporary file, flushed to the device, renamed). The fair anchor on the disk is
// therefore curl followed by `sync` of the file (sync:1); the plain command (sync:0) stays for
// reference. Each runs with the folder on the disk (memory:0) and in memory (/dev/shm, memory:1,
// where the flush costs nothing), to tell the transfer from the device. AssetUpdate also runs
// paced as `vestan run --realtime` paces a device (realtime:1, 60 frames per second, a sleep
// before each frame): the transfer must not wait for frames. Each side checks that nginx sent
// the whole pack once per iteration and that the saved file holds the pack's bytes.
#include <benchmark/benchmark.h>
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
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kPackBytes = size_t{64} << 20;
constexpr double kFramesPerSecond = 60;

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

// nginx serving the pack and its description file from a folder of their own.
struct Server {
  Server() {
    std::string pack(kPackBytes, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= pack.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(&pack[i], &x, 8);
    }
    sha256 = Sha256(pack);
    // A description file must decode: a key, then a text that begins with "{".
    const uint8_t key[] = {1, 2, 3, 4};
    auto des = Vestan::Core::DescriptionFileCodec().Encode(key, "{" + std::string(2048 - 6, ' '));
    dir.Write("www/big.pack", pack);
    dir.Write("www/big.pack.des", std::string(des.begin(), des.end()));
    nginx = std::make_unique<Testing::NginxServer>(dir / "nginx", dir / "www");
    if (!nginx->Running()) {
      std::fprintf(stderr, "nginx did not start: %s\n", nginx->ErrorLog().c_str());
      std::abort();
    }
  }
  ~Server() {
    nginx.reset();
    std::error_code ec;
    for (int64_t place : {0, 1}) fs::remove_all(BaseFolder(place), ec);
  }

  static std::string Sha256(const std::string& bytes) {
    return Vestan::Support::AssetUpdate::Sha256Hex(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  // Answers nginx logged that carried the whole pack.
  int WholePacksSent() const {
    const std::string line = "\"GET /big.pack HTTP/1.1\" 200 " + std::to_string(kPackBytes) + " ";
    std::string log = nginx->AccessLog();
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }

  // Empty when nginx sent the pack once per iteration since `sentBefore` and `saved` holds it.
  std::string CheckWork(const benchmark::State& state, int sentBefore, const fs::path& saved) const {
    // The access log line is written once the answer went; the client may be done a moment sooner.
    int sent = 0;
    for (int tries = 0; tries < 1000 && (sent = WholePacksSent() - sentBefore) < state.iterations(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sent != static_cast<int64_t>(state.iterations())) {
      return "nginx sent the whole pack " + std::to_string(sent) + " times in " + std::to_string(state.iterations()) +
             " iterations";
    }
    std::error_code ec;
    if (fs::file_size(saved, ec) != kPackBytes) return "the saved pack has the wrong size";
    if (Sha256(Testing::ReadFile(saved)) != sha256) return "the saved pack has the wrong bytes";
    return "";
  }

  std::string Url(const std::string& path) const { return nginx->Url(path); }

  Testing::TempDir dir;
  std::unique_ptr<Testing::NginxServer> nginx;
  std::string sha256;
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
  const int sentBefore = server.WholePacksSent();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(saved);
    fs::remove(saved.string() + ".des");
    int before = update->downloaded;
    state.ResumeTiming();

    update->DownloadAndSave(server.Url("/big.pack"), "big.pack", static_cast<int32_t>(kPackBytes), std::nullopt,
                            state.range(1) ? std::optional<std::string>(server.sha256) : std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; update->downloaded == before && update->failed == 0; ++frame) {
      if (state.range(2))
        std::this_thread::sleep_until(start + std::chrono::duration<double>(frame / kFramesPerSecond));
      Engine::World::Current().Step();
    }
    if (update->failed) {
      state.SkipWithError("the download failed");
      break;
    }
  }
  Engine::Log::SetConsoleEnabled(true);
  if (update->failed) return;
  std::string wrong = server.CheckWork(state, sentBefore, saved);
  if (!wrong.empty()) {
    std::fprintf(stderr, "AssetUpdateDownload: %s\n", wrong.c_str());
    state.SkipWithError(wrong.c_str());
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}

void CurlCommandDownload(benchmark::State& state) {
  auto& server = Shared();
  const fs::path folder = BaseFolder(state.range(0));
  fs::create_directories(folder);
  const fs::path saved = folder / "curl.pack";
  std::string command = "curl -s -f -o '" + saved.string() + "' '" + server.Url("/big.pack") + "'";
  // As AssetUpdate does before it names the file: its bytes on the device.
  if (state.range(1)) command += " && sync '" + saved.string() + "'";
  const int sentBefore = server.WholePacksSent();
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(saved);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      failed = true;
      break;
    }
  }
  if (failed) return;
  std::string wrong = server.CheckWork(state, sentBefore, saved);
  if (!wrong.empty()) {
    std::fprintf(stderr, "CurlCommandDownload: %s\n", wrong.c_str());
    state.SkipWithError(wrong.c_str());
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}

}  // namespace

BENCHMARK(AssetUpdateDownload)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"memory", "sha256", "realtime"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(CurlCommandDownload)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"memory", "sync"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
