// Writes each fuzz target's seed corpus with the project's own writers (bundle writer,
// description codec, manifest signer, PNG encoder...) and the system's encoders for the
// formats the project only reads (JPEG, Ogg Vorbis, zip). Usage: fuzz_make_seeds <folder>
#include <turbojpeg.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/assets/AssetKind.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Font.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureSettings.h"
#include "fuzz/seeds/TrueTypeWriter.h"
#include "fuzz/seeds/WavWriter.h"
#include "shell/core/AssetDescribeList.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"
#include "tools/media/OggVorbisWriter.h"
#include "tools/pack/ManifestSigner.h"

namespace fs = std::filesystem;
using Engine::AssetKind;

namespace {

// Set once by main before any seed function runs. The helpers below build their paths from it, and
// files that must not become seeds go to its parent folder through `root / ".."`.
fs::path root;

// Creates the target's folder on first use and replaces a seed of the same name. Binary mode keeps
// line-end bytes as they are. A failed open also leaves the stream in a failed state, so the one
// check after the write catches both; the exception ends the run in main.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write the seed " + target + "/" + name);
}

std::string Str(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The colour follows the position: red is x / width and green is y / height, so a width of 4 gives
// 0, 0.25, 0.5 and 0.75 and never quite 1.
std::string Png(int width, int height, Engine::TextureFormat format) {
  Engine::Texture2D texture(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      texture.SetPixel(x, y, Engine::Color{x / float(width), y / float(height), 0.5f, 0.75f});
  return Str(texture.EncodeToPNG());
}

std::string Jpeg(int width, int height, bool grey) {
  // Three bytes per pixel even for a grey picture: the input is always RGB, and the chosen
  // subsampling makes the encoder drop the colour.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  // The cast wraps the ramp at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With `out` null and `size` 0 the library allocates the output itself, so it has to be released
  // with tjFree, after the bytes have been copied. The row pitch is width * 3, without padding.
  int ok = tjCompress2(tj, pixels.data(), width, width * 3, height, TJPF_RGB, &out, &size,
                       grey ? TJSAMP_GRAY : TJSAMP_420, 75, 0);
  std::string bytes = ok == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

void Put(std::string& out, uint32_t value, int bytes) { FuzzSeeds::PutLittleEndian(out, value, bytes); }

// `frames` frames of a ramp; format 1 is PCM, 3 float.
std::string Wav(int channels, int bits, int frames, int format = 1, bool extensible = false) {
  // The samples are interleaved, and the ramp runs through all channels in turn. The longest clip
  // made here, 32 stereo frames, ends at 63 * 977 = 61551, which still fits 16 bits. For float
  // clips the integer is stored as the bit pattern and not converted, so the samples are zero or
  // tiny denormal numbers.
  std::string data;
  for (int i = 0; i < frames * channels; ++i) Put(data, static_cast<uint32_t>(i * 977), bits / 8);
  return FuzzSeeds::WriteWav(format, channels, bits, data, extensible);
}

std::string Ogg(int channels, int frequency, int frames) {
  // One vector per channel, not interleaved. Channel c swings c + 1 times as fast as the first,
  // which takes about 126 samples for a period (2 * pi / 0.05).
  std::vector<std::vector<float>> samples(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) samples[c][i] = 0.5f * std::sin(i * 0.05f * (c + 1));
  return Tools::OggVorbisWriter::Encode(samples, frequency, 0.1f);
}

// The small JSON payloads, one per kind.
const std::vector<std::pair<AssetKind, std::string>>& JsonPayloads() {
  // Built on the first call and kept until exit, so callers may hold the reference. AssetSeeds
  // names its files after the kind, so a second payload of a kind already listed would overwrite
  // the first one's seed. The bundle manifest and the text are plain lines, not JSON.
  static const std::vector<std::pair<AssetKind, std::string>> payloads = {
      {AssetKind::Sprite,
       R"({"name": "s", "texture": "assets/a.png", "rect": [0, 0, 4, 4], "pivot": [0.5, 0.5], "pixelsPerUnit": 100})"},
      {AssetKind::SpriteAtlas,
       R"({"tag": "ui", "texture": "assets/a.png", "sprites": [{"name": "one", "rect": [0, 0, 2, 2]}, {"name": "two", "rect": [2, 2, 2, 2]}]})"},
      {AssetKind::Material,
       R"({"name": "m", "shader": "UI/Default", "color": [1, 1, 1, 1], "floats": {"_Alpha": 0.5}, "colors": {"_Tint": [1, 0, 0, 1]}, "textures": {"_MainTex": "assets/a.png"}})"},
      {AssetKind::Shader, R"({"name": "UI/Default"})"},
      {AssetKind::RenderTexture,
       R"({"width": 64, "height": 32, "depth": 16, "format": "ARGB32", "filter": "Point", "wrap": "Clamp", "samples": 2})"},
      {AssetKind::ObjectTemplate,
       R"({"objects": [{"name": "Button", "transform": {"type": "UIRect"}, "components": [{"type": "Image"}]}]})"},
      {AssetKind::AnimatorController,
       R"({"layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "length": 1, "transitions": [{"to": "Run", "exitTime": 0.5}]}, {"name": "Run", "length": 2}]}]})"},
      {AssetKind::SkeletonData, R"({"animations": [{"name": "walk", "length": 1.5}]})"},
      {AssetKind::BundleManifest, "app/ui\tapp/common\napp/common\n"},
      {AssetKind::Text, "plain text\nwith lines\n"},
  };
  return payloads;
}

// An "asset" seed is one byte holding the AssetKind, then the payload, so the kind's value has to
// fit in a byte. The other targets' seeds carry no such byte.
void AssetSeeds() {
  // Payloads that have to be encoded, each with its file name and kind. The repeat picture has
  // encoded texture settings in front of the PNG bytes.
  auto binary = std::vector<std::pair<std::string, std::pair<AssetKind, std::string>>>{
      {"png-rgba", {AssetKind::Texture2D, Png(5, 3, Engine::TextureFormat::RGBA32)}},
      {"png-rgb", {AssetKind::Texture2D, Png(4, 4, Engine::TextureFormat::RGB24)}},
      {"png-grey", {AssetKind::Texture2D, Png(3, 2, Engine::TextureFormat::R8)}},
      {"png-repeat",
       {AssetKind::Texture2D, Engine::TextureSettings{Engine::TextureWrapMode::Repeat}.Encode() +
                                  Png(3, 3, Engine::TextureFormat::RGBA32)}},
      {"jpeg-colour", {AssetKind::Texture2D, Jpeg(16, 8, false)}},
      {"jpeg-grey", {AssetKind::Texture2D, Jpeg(8, 8, true)}},
      {"wav-16", {AssetKind::AudioClip, Wav(2, 16, 32)}},
      {"wav-8", {AssetKind::AudioClip, Wav(1, 8, 16)}},
      {"ogg", {AssetKind::AudioClip, Ogg(1, 8000, 2000)}},
      {"font-fallbacks",
       {AssetKind::Font,
        [] {
          // The payload joins the font's bytes with a list of two fallback paths. A lambda is used
          // because the steps need statements inside the initializer.
          const std::vector<uint8_t> font = FuzzSeeds::WriteTrueType(FuzzSeeds::SeedFont(false, true));
          const std::vector<uint8_t> payload = Engine::Font::EncodePayload(font, {"assets/fonts/cjk.ttf", "x.ttf"});
          return std::string(payload.begin(), payload.end());
        }()}},
  };
  for (const auto& [name, payload] : binary)
    Seed("asset", name, std::string(1, static_cast<char>(payload.first)) + payload.second);
  for (const auto& [kind, json] : JsonPayloads())
    Seed("asset", std::string(Engine::AssetKindName(kind)), std::string(1, static_cast<char>(kind)) + json);
}

// Covers both sample formats, integer and float, each with the plain and the extensible header.
// The arguments are channels, bits, frames and format; float needs 32 bits together with format 3.
void WavSeeds() {
  Seed("wav", "pcm-8", Wav(1, 8, 16));
  Seed("wav", "pcm-16-stereo", Wav(2, 16, 32));
  Seed("wav", "float", Wav(1, 32, 16, 3));
  Seed("wav", "extensible-pcm-16", Wav(2, 16, 16, 1, true));
  Seed("wav", "extensible-float", Wav(2, 32, 16, 3, true));
}

void BundleSeeds() {
  Engine::BundleWriter all("app/all");
  all.Add("assets/a.png", AssetKind::Texture2D, Png(4, 4, Engine::TextureFormat::RGBA32));
  all.Add("assets/b.jpg", AssetKind::Texture2D, Jpeg(8, 8, false));
  all.Add("assets/c.wav", AssetKind::AudioClip, Wav(1, 16, 8));
  // Numbers the payloads, so that each gets a path of its own in the bundle: assets/j0, assets/j1
  // and so on.
  int n = 0;
  for (const auto& [kind, json] : JsonPayloads()) all.Add("assets/j" + std::to_string(n++), kind, json);
  Seed("bundle", "all-kinds", all.ToBytes());
  Engine::BundleWriter small("app/small");
  small.Add("assets/notes.txt", AssetKind::Text, "hello");
  Seed("bundle", "one-text", small.ToBytes());
  Seed("bundle", "empty", Engine::BundleWriter("app/empty").ToBytes());
}

void DescriptionSeeds() {
  Vestan::Core::DescriptionFileCodec codec;
  Vestan::Core::AssetDescribeList list;
  // The last item has no value in its first field, so a list with a missing value is encoded too.
  list.items = std::vector<Vestan::Core::AssetDescribeItem>{
      {"app/ui", 0, 120, {}}, {"app/common", 120, 4000, {}}, {std::nullopt, 0, 0, {}}};
  std::vector<uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Seed("description", "three-items", Str(codec.Encode(key, list.ToJson())));
  // The braces make a key of one byte with the value 7; parentheses would make seven zero bytes.
  // This list is present but empty, while the next seed has no list at all.
  Seed("description", "short-key", Str(codec.Encode(std::vector<uint8_t>{7}, R"({"items": []})")));
  Seed("description", "no-items", Str(codec.Encode(key, "{}")));
}

void DocumentSeeds() {
  // Nested objects with anchors, ids and disabled parts. The slider's fillRect refers to the id
  // "fill", which belongs to a child written after it, so the reference comes before the object it
  // names.
  Seed("document", "ui", R"({"objects": [
  {"name": "Canvas", "id": "canvas", "layer": 5, "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
   "components": [{"type": "Canvas", "fields": {"sortingOrder": 2, "scaleFactor": 1.5}}],
   "children": [
     {"name": "Title", "transform": {"type": "UIRect", "anchoredPosition": [0, 40], "sizeDelta": [200, 30], "pivot": [0.5, 0.5]},
      "components": [{"type": "Text", "id": "title", "fields": {"text": "Hello", "fontSize": 24}}]},
     {"name": "Picture", "active": false, "transform": {"type": "UIRect"}, "components": [{"type": "Image", "enabled": false}]},
     {"name": "Volume", "transform": {"type": "UIRect"}, "components": [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 10, "value": 3, "wholeNumbers": true, "fillRect": {"ref": "fill"}}}],
      "children": [{"name": "Fill", "id": "fill", "transform": {"type": "UIRect"}}]}
   ]}
]})");
  // The opposite of the interface document: a transform without a type, an id that is a number,
  // and a second root object with nothing but a name.
  Seed(
      "document", "plain",
      R"({"objects": [{"name": "Root", "transform": {"localPosition": [1, 2, 3], "localRotation": [0, 90, 0], "localScale": [1, 1, 1]},
  "components": [{"type": "AudioSource"}], "children": [{"name": "Kid", "id": 7}]}, {"name": "Second"}]})");
}

void ManifestSeeds() {
  // The key pair is written next to the corpus folder, not in it, so it is not taken for a seed.
  // Both files are removed first, so each run works with a pair made in that run.
  const fs::path key = root / ".." / "manifest-seed-key.pem";
  fs::remove(key);
  fs::remove(fs::path(key.string() + ".pub"));
  // The order matters: the signer is loaded from the file this call writes, and the public key it
  // returns goes into the "shipped" manifest further down.
  std::string publicKey = Vestan::Pack::ManifestSigner::MakeKeyPair(key);
  auto signer = Vestan::Pack::ManifestSigner::FromKeyFile(key);
  App::UpdateData manifest;
  manifest.version = "1.2.3";
  manifest.downloadRoot = "http://127.0.0.1/packs/";
  manifest.updateURL = "http://127.0.0.1/[tag]/update.txt";
  manifest.list = std::vector<App::UpdateDataItem>{{"base.pack", 1000, "1.0.0", std::string(64, 'a')},
                                                   {"patch.pack", 20, "1.2.3", std::string(64, '0')}};
  // Signing takes the manifest as it stands, so it comes after the last field is filled in and
  // before the JSON is made.
  signer.Sign(manifest);
  Seed("manifest", "signed", manifest.ToJson(2));
  // An unsigned manifest that carries the public key instead, with an item whose last field is
  // left out.
  App::UpdateData shipped;
  shipped.version = "1.0.0";
  shipped.publicKey = publicKey;
  shipped.list = std::vector<App::UpdateDataItem>{{"base.pack", 1000, "1.0.0", std::nullopt}};
  Seed("manifest", "shipped", shipped.ToJson());
  Seed("manifest", "bare", R"({"version": "2.0", "tag": null})");
}

// Builds an archive on disk and returns its bytes. A name ending in '/' makes a folder and its
// bytes are ignored; names must not be empty, because the last character is read. With `store` the
// entries are kept uncompressed, otherwise libzip uses its default method.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, bool store) {
  const fs::path file = root / ".." / "seed.zip";
  fs::remove(file);
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot make a seed archive");
  for (const auto& [name, bytes] : entries) {
    if (name.back() == '/') {
      zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // libzip does not copy this buffer and reads it only in zip_close. The bytes must therefore
    // live until then, which holds because the loop refers to the caller's entries instead of
    // copying them. The final 0 keeps libzip from freeing them.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // Nothing is complete on disk before the close succeeds, so the file is read back only
  // afterwards.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write a seed archive");
  std::ifstream in(file, std::ios::binary);
  // The stream-buffer iterators keep whitespace and zero bytes. The extra parentheses stop the
  // line from being read as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  return bytes;
}

void ZipSeeds() {
  Seed("zip", "deflated", Zip({{"a.txt", std::string(200, 'a')}, {"sub/", ""}, {"sub/b.txt", "bee"}}, false));
  Seed("zip", "stored", Zip({{"one.txt", "one"}, {"two/three.txt", "three"}}, true));
  // Both names contain "..", but only the first leads out of the folder; the second resolves to
  // fine.txt inside it.
  Seed("zip", "climbing", Zip({{"../out.txt", "no"}, {"ok/../fine.txt", "yes"}}, true));
}

void ScriptSeeds() {
  // The chunk returns a table from class names to classes. Game has no Hello of its own and finds
  // it in Base through __index.
  Seed("code_image", "classes", R"(local Base = {}
function Base.Hello(a) return "hi " .. tostring(a) end
local Game = setmetatable({}, { __index = Base })
function Game.Awake() return 1 end
return { ["Project.Game"] = Game, ["Project.Base"] = Base })");
  Seed("code_image", "empty", "return {}");
  Seed("script_json", "mixed",
       R"({"name": "x", "list": [1, 2.5, "three", null, true], "nested": {"a": {"b": []}}, "n": -7})");
  Seed("script_json", "array", R"([[], {}, "", 0, 1e10, false])");
  // The pattern target's input: the choice byte, the pattern's length, the pattern, the subject.
  auto patternInput = [](char choice, const std::string& pattern, const std::string& subject) {
    // The braces build a string of exactly two characters. With parentheses the first value would
    // be taken as a repeat count. The length is a single byte, so patterns here must stay below
    // 256 characters.
    return std::string{choice, static_cast<char>(pattern.size())} + pattern + subject;
  };
  // On this subject the captures are "key", the position 5 (the empty parentheses) and "42"; the
  // pattern is 13 characters long.
  Seed("lua_pattern", "find-captures", patternInput(0x78, "(%a+)=()(%d+)", "key=42 x"));
  Seed("lua_pattern", "gsub-balance", patternInput(0x63, "%b()%f[%w]%1", "f(a(b))c"));
  Seed("lua_pattern", "gmatch-sets", patternInput(0x7a, "[^%s]-[a-c]?$", "ab ca b"));
  Seed("lua_pattern", "match-lazy", patternInput(0x21, "^%s*(.-)%s*$", "  trim  "));
}

void LanguageSeeds() {
  // Has a plain placeholder, one with a width, one with a format and doubled braces, as well as a
  // null text inside a section and a section that is null itself.
  Seed(
      "language", "table",
      R"({"~": {"title": "Title", "hello": "Hello {0}, {1,5} {0:d} {{x}}"}, "shop": {"buy": "Buy {0}", "gap": null}, "empty": null})");
}

void PreferenceSeeds() {
  // One value of each sort, among them 1e300, which fits a double but is far beyond a float.
  Seed("preferences", "entries", R"({"a": "text", "volume": 0.5, "name": 3, "big": 1e300, "list": [1]})");
  Seed("preferences", "empty", "{}");
}

// Requests to `vestan serve`: method, path, Range, If-Range, If-None-Match, If-Modified-Since.
void ServeSeeds() {
  // Each field has its own line. Fields at the end may be left out, but a skipped one in the
  // middle needs an empty line to keep the later ones in place.
  Seed("serve", "plain", "GET\n/pack.bin\n");
  Seed("serve", "head-folder", "HEAD\n/sub/\nbytes=0-1\n");
  Seed("serve", "range-if-range", "GET\n/pack.bin\nbytes=100-\n@etag\n");
  Seed("serve", "range-if-range-date", "GET\n/latest.bin\nbytes=-10\n@date\n");
  Seed("serve", "two-ranges", "GET\n/pack.bin\nbytes=0-1, 5-9\n");
  // The two empty lines stand for Range and If-Range, so the tags land in If-None-Match; the next
  // seed needs three to reach If-Modified-Since.
  Seed("serve", "not-modified", "GET\n/index.html\n\n\nW/\"x\", @etag\n");
  Seed("serve", "modified-since", "GET\n/alias/index.html\n\n\n\nSun, 06 Nov 1994 08:49:37 GMT\n");
  Seed("serve", "climbing", "GET\n/up/secret.txt\n");
  Seed("serve", "link-out", "GET\n/outside.txt\nbytes=0-\n");
  Seed("serve", "empty-file", "GET\n/empty.bin\nbytes=-1\n");
}

// Tiny clips by the ffmpeg command, in the containers and codecs the player is likely to meet.
void VideoSeeds() {
  // `sound` adds a second input for the tone. ffmpeg picks the container from the extension in
  // `name`, so the codecs have to suit it.
  struct Clip {
    const char* name;
    bool sound;
    const char* codecs;
  } clips[] = {
      {"h264.mp4", false, "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
      {"mpeg4-sound.mp4", true, "-c:v mpeg4 -c:a aac -b:a 16k -ac 1"},
      {"vp8-sound.webm", true, "-c:v libvpx -c:a libvorbis -ac 1"},
  };
  // ffmpeg writes these files itself, without Seed, so the folder must exist beforehand.
  fs::create_directories(root / "video");
  for (const Clip& c : clips) {
    // Five pictures a second for the 0.6 seconds set below give about three pictures of 16 by 16.
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=16x16:rate=5";
    if (c.sound) command += " -f lavfi -i sine=frequency=440:sample_rate=8000";
    // The time limit must follow the inputs to apply to the output; the generated sources have no
    // end of their own.
    command += std::string(" -t 0.6 ") + c.codecs + " '" + (root / "video" / c.name).string() + "'";
    // A missing ffmpeg gives a non-zero status from the shell too, so it stops the run just like a
    // failed encoding.
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error(std::string("ffmpeg cannot write the seed video/") + c.name);
  }
}

// A collection of one font: its table offsets move past the collection's header.
std::vector<uint8_t> Collection(std::vector<uint8_t> font) {
  // The table count is a big-endian 16-bit number at byte 4 of the font. The font is taken by
  // value, so the offsets are changed in a copy.
  const size_t tables = (size_t{font[4]} << 8) | font[5];
  for (size_t i = 0; i < tables; ++i) {
    // The directory starts after 12 bytes, has 16 bytes per table, and keeps the offset 8 bytes
    // into each record. Offsets in a collection count from the start of the whole file, so each
    // grows by the 16 bytes put in front: 188 becomes 204.
    uint8_t* offset = font.data() + 12 + 16 * i + 8;
    uint32_t value =
        (uint32_t{offset[0]} << 24 | uint32_t{offset[1]} << 16 | uint32_t{offset[2]} << 8 | offset[3]) + 16;
    for (int k = 0; k < 4; ++k) offset[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
  }
  // The collection's header: tag, version 1.0, one font, and that font's offset, 16, which is also
  // the header's own length.
  std::vector<uint8_t> out = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  out.insert(out.end(), font.begin(), font.end());
  return out;
}

void FontSeeds() {
  using FuzzSeeds::SeedFont;
  using FuzzSeeds::WriteTrueType;
  Seed("font", "simple", Str(WriteTrueType(SeedFont(false, false))));
  Seed("font", "composite", Str(WriteTrueType(SeedFont(true, false))));
  Seed("font", "two-maps", Str(WriteTrueType(SeedFont(false, true))));
  Seed("font", "collection", Str(Collection(WriteTrueType(SeedFont(true, true)))));
}

}  // namespace

// Returns 0 when all seeds are written, 1 when a step throws, and 2 for wrong arguments. The first
// failure skips the remaining steps but leaves the seeds already written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds <folder>\n";
    return 2;
  }
  root = argv[1];
  try {
    // Deletes everything in the given folder, so seeds no longer produced do not linger; the
    // folder must hold nothing else of value. It is made again at once because paths through `root
    // / ".."` need it to exist.
    fs::remove_all(root);
    fs::create_directories(root);
    AssetSeeds();
    WavSeeds();
    BundleSeeds();
    DescriptionSeeds();
    DocumentSeeds();
    ManifestSeeds();
    ZipSeeds();
    ScriptSeeds();
    LanguageSeeds();
    PreferenceSeeds();
    VideoSeeds();
    FontSeeds();
    ServeSeeds();
  } catch (const std::exception& e) {
    std::cerr << "fuzz_make_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
