/*
 * Takes test content through the real packer and into the content store. Tests call Write for
 * their files first and then Mount, which packs them, copies the result to the shipped folder and
 * starts the store; WebFile reads the packer's output folder instead. Png and Wav make asset bytes
 * in memory.
 */
#include "tests/support/store/PackedStore.h"

#include <filesystem>

#include "engine/assets/Texture2D.h"
#include "shell/core/AssetBundleLoader.h"
#include "tools/pack/Packer.h"

namespace Testing {

namespace fs = std::filesystem;

void PackedStoreTest::Write(const std::string& rel, const std::string& bytes) {
  dir_.Write("content/Assets/" + rel, bytes);
}

void PackedStoreTest::Mount(const nlohmann::json& bundles) {
  // The "*" puts the declared bundles into the one pack that is mounted below.
  nlohmann::json config = {{"platform", "Android"},
                           {"version", "1.0.0"},
                           {"bundles", bundles},
                           {"packs", {{{"file", "base.pack"}, {"ver", "1.0.0"}, {"bundles", {"*"}}}}}};
  dir_.Write("content/pack.json", config.dump());
  Vestan::Pack::PackOptions options;
  options.contentDir = dir_ / "content";
  options.outputDir = dir_ / "out";
  // A fixed seed makes the pack's file key the same on each run.
  options.seed = 3;
  // These tests load what the game would, broken documents and test-only types included.
  options.checkDocuments = false;
  Vestan::Pack::Packer(options).Run();
  // Overwriting lets a test mount again after changing its content.
  fs::copy(dir_ / "out/shipped", shipped(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Vestan::Core::AssetBundleLoader::Instance().Startup({shipped() + "/base.pack"});
  // Drops what packing and start-up logged, so tests see just the entries that follow.
  log_->entries.clear();
}

std::string PackedStoreTest::WebFile(const std::string& bundleName) const {
  return dir_.Read("out/web/" + bundleName + ".bundle");
}

std::string PackedStoreTest::Png(int width, int height, Engine::Color color) {
  Engine::Texture2D texture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texture.SetPixel(x, y, color);
  auto bytes = texture.EncodeToPNG();
  return {bytes.begin(), bytes.end()};
}

std::string PackedStoreTest::Wav(int samples) {
  // Appends the low bytes first: 0x1234 in two bytes becomes 34 12.
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string data;
  for (int i = 0; i < samples; ++i) le(data, static_cast<uint32_t>(i * 100) & 0xFFFF, 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 samples make 8 data bytes, so 44 is stored
  // for a file of 52.
  le(out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  le(out, 16, 4);
  le(out, 1, 2);      // PCM
  le(out, 1, 2);      // mono
  le(out, 8000, 4);   // sample rate
  le(out, 16000, 4);  // byte rate
  le(out, 2, 2);      // block align
  le(out, 16, 2);     // bits per sample
  out += "data";
  le(out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

}  // namespace Testing
