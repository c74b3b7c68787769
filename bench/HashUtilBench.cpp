// HashUtil.MD5Hash of 256 MiB, next to md5sum of the same bytes (from a file in the page
// cache). Goal: at least 0.95 of md5sum's throughput.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/utils/HashUtil.h"

using Vestan::Utils::HashUtil;

namespace {

// 256 << 20 is 268,435,456 bytes, a multiple of 8, so the 8-byte fill loop below leaves no tail
// unfilled.
constexpr size_t kBytes = size_t{256} << 20;

struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / ("vestan-bench-md5-" + std::to_string(getpid()))) {
    bytes.resize(kBytes);
    // The seed must not be zero: xorshift maps zero to zero, and the buffer would stay all zeros.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(&bytes[i], &x, 8);
    }
    std::filesystem::create_directories(folder);
    file = folder / "data.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a benchmark opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    expected = HashUtil::MD5Hash(bytes);
  }
  ~Fixture() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder, file;
  std::vector<uint8_t> bytes;
  std::string expected;
};

// Built on the first call, which each benchmark makes before its timed loop, then shared until the
// process exits.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void HashUtilMD5HashBytes(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) {
    auto digest = HashUtil::MD5Hash(data.bytes);
    if (digest != data.expected) state.SkipWithError("wrong digest");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void HashUtilMD5HashOfFile(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) {
    auto digest = HashUtil::MD5HashOfFile(data.file);
    if (digest != data.expected) state.SkipWithError("wrong digest");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void Md5sumCommand(benchmark::State& state) {
  auto& data = Data();
  std::string command = "md5sum '" + data.file.string() + "'";
  for (auto _ : state) {
    // Each iteration also pays for starting a shell and md5sum, not just for the hashing.
    std::FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    bool read = pipe && std::fgets(line, sizeof(line), pipe);
    if (pipe) pclose(pipe);
    // md5sum prints the digest before the file name; rfind from position 0 matches only at the
    // start of the line.
    if (!read || std::string(line).rfind(data.expected, 0) != 0) state.SkipWithError("md5sum failed or disagrees");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

}  // namespace

// Wall time is needed for the comparison, as md5sum's work happens in a child process that this
// process's CPU time leaves out.
BENCHMARK(HashUtilMD5HashBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(HashUtilMD5HashOfFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(Md5sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
