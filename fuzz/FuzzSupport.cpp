/*
 * Gives fuzz targets a private place on disk. The first call to ScratchFolder makes one uniquely
 * named folder, and a function-local static holds it until its destructor deletes the whole tree.
 * FreshFolder hands out named entries inside it, and WriteFile throws when the stream reports a
 * failure.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Fuzz {

namespace {
struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vestan-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the buffer must be writable.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};
}  // namespace

void Quiet() { Engine::Log::SetConsoleEnabled(false); }

const std::filesystem::path& ScratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

std::filesystem::path FreshFolder(const std::string& name) {
  auto path = ScratchFolder() / name;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path);
  return path;
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace Fuzz
