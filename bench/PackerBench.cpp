// The packer as a whole process next to the tools that move the same bytes: one large file next
// to cp, and to openssl's SHA-256 of it (the floor: the pack's digest reads every byte); many
// small files next to tar cf. Each iteration runs the anchor and the packer in turn, so the
// ratio holds while the machine's speed drifts; peak memory is the process's own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  double peakMiB = 0;
};

// Runs a program (output thrown away) and returns its wall time and peak resident memory.
Run Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return {-1, 0};
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
  return {std::chrono::duration<double>(end - start).count(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

fs::path TempFolder(const char* what) {
  std::string pattern = (fs::temp_directory_path() / (std::string("vestan-pack-bench-") + what + "-XXXXXX")).string();
  return mkdtemp(pattern.data());
}

void WriteConfig(const fs::path& content) {
  std::ofstream(content / "pack.json") << R"({"platform": "Android", "version": "1.0.0", "bundles": ["App/Configs"],
      "packs": [{"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]}]})";
}

std::vector<std::string> PackCommand(const fs::path& dir) {
  return {VESTAN_PACK_EXE, (dir / "content").string(), "-o", (dir / "out").string(), "--seed", "1", "-q"};
}

// Runs anchor and packer in turn each iteration; the packer's time is the measured time. The
// pack must hold at least the content's bytes.
void Compare(benchmark::State& state, const fs::path& dir, const std::vector<std::string>& anchor,
             const fs::path& anchorOutput, double units, const char* unitName, uint64_t contentBytes) {
  double packer = 0, base = 0, peak = 0, basePeak = 0;
  for (auto _ : state) {
    // Each command's earlier output is removed just before it runs, so both find the pages it freed.
    fs::remove_all(anchorOutput);
    Run a = Spawn(anchor);
    fs::remove_all(dir / "out");
    Run p = Spawn(PackCommand(dir));
    if (a.seconds < 0 || p.seconds < 0) {
      state.SkipWithError("a command failed");
      break;
    }
    std::error_code ec;
    uintmax_t packBytes = fs::file_size(dir / "out/shipped/base.pack", ec);
    if (ec || packBytes < contentBytes) {
      state.SkipWithError("the packer left no pack of the content");
      break;
    }
    state.SetIterationTime(p.seconds);
    packer += p.seconds;
    base += a.seconds;
    peak = std::max(peak, p.peakMiB);
    basePeak = std::max(basePeak, a.peakMiB);
  }
  fs::remove_all(anchorOutput);
  fs::remove_all(dir / "out");
  if (base <= 0) return;
  state.counters["over_anchor"] = packer / base;
  state.counters["anchor_ms"] = 1000 * base / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = peak;
  state.counters["anchor_peak_MiB"] = basePeak;
  state.counters[std::string("us_per_") + unitName] = 1e6 * packer / static_cast<double>(state.iterations()) / units;
}

// A content folder of one file of `mib` MiB in one bundle; returns the file.
fs::path MakeLargeContent(const fs::path& dir, uint64_t mib) {
  fs::path folder = dir / "content/Assets/App/Configs";
  fs::create_directories(folder);
  WriteConfig(dir / "content");
  {
    std::ofstream out(folder / "big.bytes", std::ios::binary);
    std::vector<char> block(1 << 20);
    uint64_t x = 88172645463325252ull;
    for (uint64_t i = 0; i < mib; ++i) {
      for (size_t j = 0; j < block.size(); j += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(block.data() + j, &x, 8);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  return folder / "big.bytes";
}

// One file of range(0) MiB in one bundle, next to cp of the same file.
void BM_PackOneLargeFile_VsCp(benchmark::State& state) {
  const uint64_t mib = static_cast<uint64_t>(state.range(0));
  fs::path dir = TempFolder("large");
  fs::path big = MakeLargeContent(dir, mib);
  Compare(state, dir, {"cp", big.string(), (dir / "copy.bytes").string()}, dir / "copy.bytes", static_cast<double>(mib),
          "MiB", mib << 20);
  fs::remove_all(dir);
}
BENCHMARK(BM_PackOneLargeFile_VsCp)
    ->Arg(1024)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same pack next to its floor: the manifest carries the pack's SHA-256, so every byte is
// hashed once; openssl's digest of the same file reads and hashes it, nothing more.
void BM_PackOneLargeFile_VsSha256(benchmark::State& state) {
  const uint64_t mib = static_cast<uint64_t>(state.range(0));
  fs::path dir = TempFolder("large");
  fs::path big = MakeLargeContent(dir, mib);
  Compare(state, dir, {"openssl", "dgst", "-sha256", big.string()}, dir / "none", static_cast<double>(mib), "MiB",
          mib << 20);
  fs::remove_all(dir);
}
BENCHMARK(BM_PackOneLargeFile_VsSha256)
    ->Arg(1024)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// range(0) files of 1 KiB in one bundle, next to tar cf of the same folder; with a template, the
// packer also loads its checker module (every component type) to check it.
void PackSmallFiles(benchmark::State& state, bool withTemplate) {
  const int64_t count = state.range(0);
  fs::path dir = TempFolder("small");
  fs::path folder = dir / "content/Assets/App/Configs";
  fs::create_directories(folder);
  WriteConfig(dir / "content");
  std::string text(1024, 't');
  for (int64_t i = 0; i < count; ++i) {
    std::ofstream out(folder / ("item" + std::to_string(i) + ".txt"), std::ios::binary);
    text[0] = static_cast<char>('a' + i % 26);
    out << text;
  }
  if (withTemplate)
    std::ofstream(folder / "label.prefab") << R"({"objects": [{"name": "Label", "transform": {"type": "UIRect"},
        "components": [{"type": "Text", "fields": {"text": "hello", "fontSize": 20}}]}]})";
  Compare(state, dir, {"tar", "cf", (dir / "all.tar").string(), "-C", (dir / "content").string(), "Assets"},
          dir / "all.tar", static_cast<double>(count), "file", static_cast<uint64_t>(count) * 1024);
  fs::remove_all(dir);
}

void BM_PackSmallFiles_VsTar(benchmark::State& state) { PackSmallFiles(state, false); }
BENCHMARK(BM_PackSmallFiles_VsTar)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The cost of checking documents: the module loads once per run, whatever the count.
void BM_PackSmallFilesAndATemplate_VsTar(benchmark::State& state) { PackSmallFiles(state, true); }
BENCHMARK(BM_PackSmallFilesAndATemplate_VsTar)
    ->Arg(100)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
