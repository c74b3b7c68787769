/*
 * Gives tests a private folder and whole-file helpers. TempDir's Write and Read prepend its folder
 * and pass on to the free functions, which work on any path.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace Testing {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("vestan-test-" + std::to_string(rd()));
    // False means that the name already exists, so another number is tried; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& rel, const std::string& bytes) const {
  auto p = path_ / rel;
  WriteFile(p, bytes);
  return p;
}

std::string TempDir::Read(const std::string& rel) const { return ReadFile(path_ / rel); }

std::string ReadFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes exact; a failed open ends as an empty string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  // A bare file name has no parent folder to create.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("VESTAN_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(".");
}

}  // namespace Testing
