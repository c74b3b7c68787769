/*
 * Builds the sample content that packer tests start from. The constructor writes the files and
 * parses a default configuration; a test may then change either through Write, Remove and the
 * public config before Pack saves pack.json and runs the packer. Write and Remove keep the sources
 * map in step with the disk, so tests can compare packed assets with the original bytes.
 */
#include "tests/tools/pack/ContentFixture.h"

#include <vector>

#include "fuzz/seeds/TrueTypeWriter.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Testing {

namespace {
// Appends the low bytes of v, lowest first, as WAV headers need: 16 in four bytes becomes 10 00 00
// 00 in hex.
void AppendLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The image writer's callback; context is the output string, and appending keeps the result right
// however many pieces arrive.
void WritePng(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

std::string ContentFixture::SeedFont() {
  const std::vector<uint8_t> bytes = FuzzSeeds::WriteTrueType(FuzzSeeds::SeedFont(false, true));
  return std::string(bytes.begin(), bytes.end());
}

std::string ContentFixture::Png(int width, int height, uint8_t shade) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
  // The value rises by one per byte, alpha included, and wraps after 255. Png(4, 3, 10) fills 48
  // bytes with 10 to 57, so different shades give different pictures.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(shade + i);
  std::string out;
  // The last argument is the row stride in bytes, four per pixel with no padding.
  stbi_write_png_to_func(WritePng, &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

std::string ContentFixture::Wav(int samples) {
  std::string data;
  // Samples climb in steps of 1000, and the mask keeps the low 16 bits. Wav(16) runs from 0 to
  // 15000.
  for (int i = 0; i < samples; ++i) AppendLE(data, static_cast<uint32_t>(i * 1000) & 0xFFFF, 2);
  std::string out = "RIFF";
  // The size counts what follows this field: 36 header bytes plus the data, so 68 for 16 samples.
  AppendLE(out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  AppendLE(out, 16, 4);
  AppendLE(out, 1, 2);      // PCM
  AppendLE(out, 1, 2);      // mono
  AppendLE(out, 8000, 4);   // sample rate
  AppendLE(out, 16000, 4);  // byte rate
  AppendLE(out, 2, 2);      // block align
  AppendLE(out, 16, 2);     // bits per sample
  out += "data";
  AppendLE(out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

ContentFixture::ContentFixture() {
  Write("Assets/App/Configs/lang/en.json", R"({"hello": "Hello", "bye": "Bye"})");
  Write("Assets/App/Configs/lang/de.json", R"({"hello": "Hallo", "bye": "Tschüss"})");
  Write("Assets/App/Configs/notes.txt", "plain text\n");
  // The file carries Lua text in spite of its .dll.bytes name.
  Write("Assets/App/Configs/script/Game.dll.bytes", "local Game = {}\nreturn {['TavroProject.Game'] = Game}\n");
  Write("Assets/App/Configs/main.lua", "print('hi')\n");
  Write("Assets/App/Arts/Background.png", Png(4, 3, 10));
  Write("Assets/App/Arts/Icons/Coin.png", Png(2, 2, 50));
  Write("Assets/App/Arts/Icons/Gem.png", Png(3, 1, 90));
  // The second sprite brings its own texture and spells the root in capitals, so resolving it must
  // ignore case. That picture also lies in another bundle than the atlas.
  Write("Assets/App/Atlas/ui_main.spriteatlas",
        R"({"tag": "ui_main", "texture": "Assets/App/Arts/Background.png",
            "sprites": [{"name": "corner", "rect": [0, 0, 2, 2]}, {"name": "gem", "texture": "ASSETS/App/Arts/Icons/Gem.png"}]})");
  Write("Assets/App/Arts/Frame.sprite", R"({"texture": "Assets/App/Arts/Background.png", "rect": [1, 1, 2, 2]})");
  // The material points into the icons bundle and the template below uses both, which gives direct
  // and indirect dependencies between bundles.
  Write(
      "Assets/App/Publics/Materials/Glow.mat",
      R"({"shader": "UI/Default", "floats": {"_Power": 2}, "textures": {"_MainTex": "Assets/App/Arts/Icons/Coin.png"}})");
  Write("Assets/App/Publics/Shaders/GaussianBlur.shader", R"({"name": "Hidden/GaussianBlur"})");
  Write("Assets/App/Publics/Textures/RenderTextrue.renderTexture", R"({"width": 64, "height": 32})");
  Write("Assets/App/Prefabs/ui/main.prefab",
        R"({"objects": [{"name": "Main", "components": [{"type": "Image", "fields": {
              "sprite": {"asset": "Assets/App/Arts/Icons/Coin.png"},
              "material": {"asset": "Assets/App/Publics/Materials/Glow.mat"}}}]}]})");
  Write("Assets/App/Audios/click.wav", Wav(16));
  Write("Assets/App/Fonts/Plain.ttf", SeedFont());
  Write("Assets/App/Activity/Summer/banner.txt", "summer sale");
  // Lies outside Assets, so it belongs to no bundle; the packer carries it to the shipped folder
  // as a plain file.
  Write("Shipped/scenes/Boot.json", R"({"objects": []})");
  Write("Assets/App/Arts/.DS_Store", "editor litter");

  // App/Arts/Icons is nested in App/Arts, so the icons go to the inner bundle as the nearest one.
  // The second pack claims two bundles by name, one of them in lower case, and is marked as not
  // shipped, while the first has the "*".
  config = nlohmann::ordered_json::parse(R"({
    "platform": "Android",
    "version": "1.0.2",
    "shippedVersion": "1.0.0",
    "downloadRoot": "https://cdn.example/android/",
    "updateURL": "https://update.example/[platform]/[ver]/[tag]",
    "tag": "beta",
    "fileKeyLength": 16,
    "bundles": [
      "App/Configs",
      "App/Arts",
      "App/Arts/Icons",
      "App/Atlas",
      "App/Publics",
      "App/Prefabs",
      "App/Audios",
      "App/Fonts",
      {"path": "App/Activity/Summer", "web": true}
    ],
    "packs": [
      {"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]},
      {"file": "updates/1.0.2/ui.pack", "ver": "1.0.2", "shipped": false,
       "bundles": ["app/prefabs", "App/Arts/Icons"]}
    ]
  })");
}

void ContentFixture::Write(const std::string& rel, const std::string& bytes) {
  dir_.Write("content/" + rel, bytes);
  // Keyed by the path below the content folder; writing a path again replaces its bytes here as on
  // disk.
  sources_[rel] = bytes;
}

void ContentFixture::Remove(const std::string& rel) {
  std::filesystem::remove(content() / rel);
  sources_.erase(rel);
}

// pack.json bypasses Write, so it never appears among the sources.
void ContentFixture::WriteConfig() const { dir_.Write("content/pack.json", config.dump(2)); }

Vestan::Pack::PackOptions ContentFixture::Options(std::optional<uint64_t> seed) const {
  Vestan::Pack::PackOptions options;
  options.contentDir = content();
  options.outputDir = output();
  // An empty seed is passed on as it is and gives fresh keys on each run.
  options.seed = seed;
  options.describeKey = MasterKey;
  return options;
}

Vestan::Pack::PackSummary ContentFixture::Pack(std::optional<uint64_t> seed, std::optional<std::filesystem::path> out) {
  // Saved on each call, so changes made to config since the last pack take effect.
  WriteConfig();
  auto options = Options(seed);
  if (out) options.outputDir = *out;
  return Vestan::Pack::Packer(options).Run();
}

}  // namespace Testing
