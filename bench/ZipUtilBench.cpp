// Extracting a 2,000-entry zip archive with ZipUtil.UnzipFile, next to "unzip -q" of the same
// archive into an empty folder. Goal: no slower than unzip.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/utils/ZipUtil.h"

using Vestan::Utils::ZipUtil;

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 49;  // 40 folder entries + 1,960 files = 2,000 entries

// Builds the archive once, in a temporary folder named after the process id so that parallel runs
// do not collide. The seed is fixed, so the sizes and contents are the same in every run.
struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / ("vestan-bench-zip-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    archive = folder / "content.zip";
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    uint32_t seed = 12345;
    for (int f = 0; f < kFolders; ++f) {
      std::string dir = "assets/group" + std::to_string(f);
      zip_dir_add(zip, dir.c_str(), ZIP_FL_ENC_UTF_8);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        // Sizes from 512 bytes to about 40 KiB; text-like content that compresses as content does.
        seed = seed * 1664525u + 1013904223u;
        // Runs from 512 to 512 + 40,959 = 41,471 bytes.
        size_t size = 512 + (seed >> 8) % (40 << 10);
        std::string content;
        content.reserve(size);
        while (content.size() < size) {
          seed = seed * 1664525u + 1013904223u;
          content +=
              "{\"id\":" + std::to_string(seed % 100000) + ",\"name\":\"item" + std::to_string(seed >> 20) + "\"}\n";
        }
        // The loop above stops at the first record that reaches the size, so the overshoot is cut
        // off here and the last record may end midway.
        content.resize(size);
        contents.push_back(std::move(content));
        // The last argument 0 leaves the bytes with the caller, and libzip reads them only in
        // zip_close. Moving strings as the vector grows keeps their heap buffers in place, because
        // at 512 bytes or more none is stored inside the string object.
        zip_source_t* source = zip_source_buffer(zip, contents.back().data(), contents.back().size(), 0);
        zip_file_add(zip, (dir + "/file" + std::to_string(i) + ".json").c_str(), source, ZIP_FL_ENC_UTF_8);
      }
    }
    // Counted before zip_close, which frees the handle.
    entries = static_cast<int>(zip_get_num_entries(zip, 0));
    zip_close(zip);
    contents.clear();
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder, archive;
  std::vector<std::string> contents;  // kept until the archive is written
  int entries = 0;
};

// Made on the first call, before a timed loop starts, and shared by both benchmarks. Its
// destructor removes the folder at exit, along with both output folders inside it.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void EmptyFolder(const std::filesystem::path& out) {
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
}

size_t CountFiles(const std::filesystem::path& folder) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

void ZipUtilUnzipFile(benchmark::State& state) {
  auto& data = Data();
  auto out = data.folder / "out-ziputil";
  std::vector<std::string> written;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(out);
    written.clear();
    state.ResumeTiming();
    if (!ZipUtil::UnzipFile(data.archive.string(), out.string(), "", &written)) state.SkipWithError("UnzipFile failed");
  }
  // The list is cleared before each pass, so these checks cover the last extraction: 40 * 49 =
  // 1,960 files, folder entries not counted.
  if (written.size() != static_cast<size_t>(kFolders * kFilesPerFolder) ||
      CountFiles(out) != static_cast<size_t>(kFolders * kFilesPerFolder))
    state.SkipWithError("files missing");
  state.counters["entries"] = data.entries;
}

void UnzipCommand(benchmark::State& state) {
  auto& data = Data();
  auto out = data.folder / "out-unzip";
  std::string command = "unzip -q -o '" + data.archive.string() + "' -d '" + out.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(out);
    state.ResumeTiming();
    // The time includes starting a shell and the unzip process.
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  if (CountFiles(out) != static_cast<size_t>(kFolders * kFilesPerFolder)) state.SkipWithError("files missing");
  state.counters["entries"] = data.entries;
}

}  // namespace

// Wall-clock time is used because unzip works in a child process, whose CPU time would not show in
// the benchmark's own.
BENCHMARK(ZipUtilUnzipFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
