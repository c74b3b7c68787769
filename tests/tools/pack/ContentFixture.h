#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Packer.h"

namespace Testing {

// A small content folder written at test time: text, JSON, Lua, pictures, a sound, a font,
// a template, a material, an atlas, sprites, with references across bundles; its pack.json is
// kept as JSON so tests can change it before packing.
class ContentFixture {
 public:
  static constexpr const char* MasterKey = "TeSt";

  ContentFixture();

  std::filesystem::path content() const { return dir_ / "content"; }
  std::filesystem::path output() const { return dir_ / "out"; }
  // Writes a file below the content folder ("Assets/App/...") and remembers its bytes.
  void Write(const std::string& rel, const std::string& bytes);
  void Remove(const std::string& rel);
  const std::map<std::string, std::string>& sources() const { return sources_; }

  // Writes pack.json and packs into output (or another folder) with the test master key.
  Vestan::Pack::PackSummary Pack(std::optional<uint64_t> seed = 42, std::optional<std::filesystem::path> out = {});
  Vestan::Pack::PackOptions Options(std::optional<uint64_t> seed = 42) const;
  void WriteConfig() const;

  static std::string Png(int width, int height, uint8_t shade);
  static std::string Wav(int samples);
  // A small TrueType font of the fuzz seeds' writer: o, f, i, a combining acute, U+6F22, U+1F600.
  static std::string SeedFont();

  nlohmann::ordered_json config;
  Engine::ScopedLogCapture log;  // keeps the packer's warnings off the console
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::map<std::string, std::string> sources_;
};

}  // namespace Testing
