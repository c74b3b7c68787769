/*
 * Damages small bundles by a few bytes or a cut and checks that opening or loading them fails with
 * the expected log line. Helpers build a valid bundle in memory; the tests patch or shorten its
 * bytes, write them to a temporary folder and open the result, so a known change stands behind a
 * refusal. Damage to the header or table has to stop LoadFromFile, while damage inside a payload
 * has to let the bundle open and come to light in LoadAsset. The wording of the log is part of
 * what is tested, so a capture has to exist before the call it watches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "fuzz/seeds/TrueTypeWriter.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {
// One bundle "b" of two text assets; the second entry's offset field sits right after the
// first entry.
std::string TwoTextBundle() {
  BundleWriter writer("b");
  writer.Add("one.txt", AssetKind::Text, std::string_view("111"));
  writer.Add("two.txt", AssetKind::Text, std::string_view("22"));
  return writer.ToBytes();
}

// Stores v low byte first over eight bytes that must already exist, since the string is never
// grown: at + 7 has to be a valid index. For 1u << 30 the only nonzero byte lands at + 3 and is
// 0x40.
void PutU64At(std::string& bytes, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Offset of entry field positions in TwoTextBundle: table begins after the header and the
// bundle name (u16 + "b"); an entry is u16 + name + kind + offset + length.
constexpr size_t kFirstEntry = BundleFormat::kHeaderSize + 2 + 1;
// Steps over the whole first entry: 2 length bytes, the 7 characters of "one.txt", 1 kind byte and
// two 8-byte numbers, 26 bytes in all. The 7 is written by hand, so renaming an asset in
// TwoTextBundle means changing these constants too.
constexpr size_t kSecondEntry = kFirstEntry + 2 + 7 + 1 + 8 + 8;
// Ten bytes into the second entry, past its name length, the 7 characters of "two.txt" and its
// kind.
constexpr size_t kSecondOffsetField = kSecondEntry + 2 + 7 + 1;

// A small font of the fuzz seeds' writer, changed by change.
std::string WrittenFont(const std::function<void(FuzzSeeds::TrueTypeFont&)>& change) {
  // The change is made to the description before writing, so the writer lays out the file from the
  // changed values. WithoutCharacterMap works the other way round and patches finished bytes.
  FuzzSeeds::TrueTypeFont font = FuzzSeeds::SeedFont(false, false);
  change(font);
  const std::vector<uint8_t> bytes = FuzzSeeds::WriteTrueType(font);
  return {bytes.begin(), bytes.end()};
}

// The written font with its cmap table's subtable count set to 0.
std::string WithoutCharacterMap() {
  std::string font = WrittenFont([](auto&) {});
  // Going through uint8_t keeps bytes of 0x80 and above from turning negative, and the widening to
  // uint32_t lets the top byte be shifted by 24 without overflowing a signed int.
  auto byte = [&](size_t at) { return uint32_t(uint8_t(font[at])); };
  // A TrueType file opens with 12 bytes, among them a big-endian table count whose low byte is at
  // 5, followed by one 16-byte record per table. Reading the low byte alone is enough below 256
  // tables.
  for (size_t record = 12; record < 12 + 16 * byte(5); record += 16)
    if (font.compare(record, 4, "cmap") == 0) {
      // Bytes 8 to 11 of a record give the table's offset from the start of the file, high byte
      // first.
      const size_t cmap = byte(record + 8) << 24 | byte(record + 9) << 16 | byte(record + 10) << 8 | byte(record + 11);
      // The cmap table starts with a u16 version and a u16 subtable count, so byte 3 is the low
      // half of the count. Clearing it gives 0 as long as there were fewer than 256 subtables.
      font[cmap + 3] = 0;
    }
  return font;
}
}  // namespace

// Each case must fail with one error that carries the path, the offset and the reason, so the
// reason shows that the intended check refused the file and not an earlier one.
TEST(BundleErrors, BadBundlesGiveNoneAndAnErrorNamingTheFileAndReason) {
  struct Case {
    const char* what;
    // A function, so that a case's bytes are built only when the loop reaches it.
    std::function<std::string()> bytes;
    const char* reason;
  } cases[] = {
      {"bad magic",
       [] {
         auto b = TwoTextBundle();
         b[0] = 'X';
         return b;
       },
       "bad magic"},
      {"not a bundle at all", [] { return std::string("hello, world, this is text"); }, "bad magic"},
      {"empty file", [] { return std::string(); }, "ends before the bundle header"},
      {"header cut off", [] { return TwoTextBundle().substr(0, 10); }, "ends before the bundle header"},
      {"truncated table", [] { return TwoTextBundle().substr(0, kSecondEntry + 4); }, "truncated table"},
      {"entry count larger than the table",
       [] {
         auto b = TwoTextBundle();
         // Both outer bytes of the four-byte count are raised, so the count passes two billion
         // whichever end is the high one, far more entries than the table has bytes for.
         b[20] = '\x7f';
         b[23] = '\x7f';
         return b;
       },
       "truncated table"},
      {"bundle cut off in its payloads",
       [] {
         auto b = TwoTextBundle();
         // Only the last byte of "22" is lost: the table is still whole, so the refusal has to
         // come from comparing the file's size with what the table promises.
         return b.substr(0, b.size() - 1);
       },
       "truncated bundle"},
      {"entry outside the file",
       [] {
         auto b = TwoTextBundle();
         // About a billion, far past the end of a file of some dozens of bytes, yet small enough
         // that adding the length does not overflow.
         PutU64At(b, kSecondOffsetField, 1u << 30);
         return b;
       },
       "asset 'two.txt' points outside the bundle"},
      {"entry offset that wraps around",
       [] {
         auto b = TwoTextBundle();
         // The entry's length is 2, so offset + length wraps round to 1, which looks like a
         // position inside the file. A bounds check done by plain addition would accept it.
         PutU64At(b, kSecondOffsetField, ~uint64_t{0});
         return b;
       },
       "asset 'two.txt' points outside the bundle"},
      {"unknown kind",
       [] {
         auto b = TwoTextBundle();
         // The kind byte follows the 2 length bytes and 7 name characters of the first entry.
         b[kFirstEntry + 2 + 7] = 99;
         return b;
       },
       "unknown kind 99"},
      {"newer version",
       [] {
         auto b = TwoTextBundle();
         b[4] = 2;
         return b;
       },
       "unsupported bundle version 2"},
  };
  Testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto path = dir.Write("bad.bundle", c.bytes());
    // Made anew for each case, so the count of one below is not raised by the errors of earlier
    // cases.
    ScopedLogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromFile(path));
    ASSERT_EQ(log->Count(LogLevel::Error), 1u) << log->All();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Cannot open asset bundle " + path.string() + " at offset 0: "))
        << log->All();
    EXPECT_TRUE(log->Contains(c.reason)) << log->All();
  }
  // A refused open must not leave a half-opened bundle in the list of loaded ones.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// The four failing opens share one capture, so the texts looked for differ from call to call and
// the total at the end shows that each call logged exactly once on average, the last included.
TEST(BundleErrors, MissingFileFolderAndOffsetPastTheEnd) {
  Testing::TempDir dir;
  auto path = dir.Write("ok.bundle", TwoTextBundle());
  ScopedLogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "missing.bundle"));
  EXPECT_TRUE(log->Contains("missing.bundle at offset 0: cannot open the file")) << log->All();
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir.path()));
  EXPECT_TRUE(log->Contains("it is a folder")) << log->All();
  // The bundle is 60 bytes plus its header, so offset 1000 lies well beyond the end of the file.
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, 1000));
  EXPECT_TRUE(log->Contains("ok.bundle at offset 1000: the file")) << log->All();
  // The largest offset there is: adding anything to it wraps. Its message is not compared; the
  // count of four below covers it.
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, ~uint64_t{0}));
  EXPECT_EQ(log->Count(LogLevel::Error), 4u);
}

// A name checked against its folder is opened without following a link in its place, so a
// link swapped in after the check leads nowhere; other opens follow links as before.
TEST(BundleErrors, ALinkIsFollowedOnlyWhenTheOpenerAllowsIt) {
  Testing::TempDir dir;
  auto path = dir.Write("ok.bundle", TwoTextBundle());
  // The link points at a bundle that opens, so the refusal below can only come from the link
  // itself.
  std::filesystem::create_symlink(path, dir / "link.bundle");
  ScopedLogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "link.bundle", 0, BundleFile::Links::Refuse));
  EXPECT_TRUE(log->Contains("link.bundle at offset 0: it is a symbolic link")) << log->All();
  // The same path without the third argument follows the link, which also shows that the refused
  // attempt did not keep the name "b" taken.
  Ref<AssetBundle> followed = AssetBundle::LoadFromFile(dir / "link.bundle");
  ASSERT_TRUE(followed);
  followed->Unload(true);
}

// Tries each length from 0 to one byte short of the whole, so the cut falls once at each place in
// the header, the table and both payloads.
TEST(BundleErrors, EveryCutOfABundleIsRefusedWithoutACrash) {
  BundleWriter writer("cut");
  writer.Add("a.png", AssetKind::Texture2D, AssetFixtures::Png(4, 4));
  writer.Add("b.sprite", AssetKind::Sprite, std::string_view(R"({"texture": "a.png"})"));
  std::string bytes = writer.ToBytes();
  Testing::TempDir dir;
  ScopedLogCapture log;
  for (size_t n = 0; n < bytes.size(); ++n) {
    auto path = dir.Write("cut.bundle", bytes.substr(0, n));
    ASSERT_FALSE(AssetBundle::LoadFromFile(path)) << n;
  }
  // There were bytes.size() attempts, so an attempt that logged nothing or logged twice would
  // shift this total.
  EXPECT_EQ(log->Count(LogLevel::Error), bytes.size());
  // The uncut bytes open, which proves that the cuts caused the refusals and that none of them
  // left the name "cut" in use.
  EXPECT_TRUE(AssetBundle::LoadFromFile(dir.Write("cut.bundle", bytes)));
}

// All payloads travel in one bundle with an intact table, so the writer and the opening must
// accept them and the fault may only appear when the asset is decoded.
TEST(BundleErrors, PayloadsThatDoNotDecodeGiveNoneAndAnError) {
  struct Case {
    const char* name;
    AssetKind kind;
    // Payloads with zero bytes inside are built with an explicit length, since a plain literal
    // would end at the first zero. The "VFNT" ones carry a four-byte big-endian size and then
    // JSON: \0\0\1\0 promises 256 bytes where 2 follow, and \x33 is 51, the exact size of the
    // nine-name list, making 59 with the 8 bytes before it.
    std::string payload;
    const char* reason;
  } cases[] = {
      {"broken.png", AssetKind::Texture2D, "\x89PNG\r\n\x1a\n garbage", "not a PNG or JPEG picture"},
      {"empty.png", AssetKind::Texture2D, "", "no picture bytes"},
      {"cut.png", AssetKind::Texture2D, AssetFixtures::Png(16, 16).substr(0, 60), "does not decode"},
      {"noise.wav", AssetKind::AudioClip, std::string("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
      {"adpcm.wav", AssetKind::AudioClip,
       [] {
         auto w = AssetFixtures::Wav(1, 8000, 10, 16);
         // In a plain WAV file the format tag starts at byte 20, after the 12-byte RIFF header and
         // the 8-byte chunk header, so this alone turns the sound into format 2.
         w[20] = 2;
         return w;
       }(),
       "unsupported WAV sample format 2"},
      {"noise.ogg", AssetKind::AudioClip, std::string("OggS") + std::string(100, '\x01'), "does not decode"},
      {"sound.mp3", AssetKind::AudioClip, "ID3\x03 not supported", "neither a WAV nor an Ogg Vorbis file"},
      {"font.ttf", AssetKind::Font, "not a font at all", "not a TrueType or OpenType font"},
      {"cut.ttf", AssetKind::Font, AssetFixtures::Ttf().substr(0, 4000), "the font is cut off"},
      // Well-formed tables the text renderer would still refuse are refused here, by the same rule.
      {"grid.ttf", AssetKind::Font, WrittenFont([](auto& f) { f.unitsPerEm = 8; }),
       "not a font FreeType can read (FreeType: broken table)"},
      {"unmapped.ttf", AssetKind::Font, WithoutCharacterMap(), "the font has no character map"},
      {"header.ttf", AssetKind::Font, std::string("VFNT\0\0", 6), "the font's fallback header is cut off"},
      {"long.ttf", AssetKind::Font, std::string("VFNT\0\0\1\0{}", 10), "runs past the payload"},
      {"list.ttf", AssetKind::Font, std::string("VFNT\0\0\0\x02{}", 10) + AssetFixtures::Ttf(),
       "is not {\"fallbacks\": [names]}"},
      {"many.ttf", AssetKind::Font,
       std::string("VFNT\0\0\0\x33{\"fallbacks\":[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]}", 59),
       "names 9 fallbacks (at most 8)"},
      {"bad.sprite", AssetKind::Sprite, "{\"rect\": [1, 2]", "not valid JSON"},
      {"list.sprite", AssetKind::Sprite, "[1, 2]", "not a JSON object"},
      {"rect.sprite", AssetKind::Sprite, R"({"rect": [1, 2]})", "'rect' must be a list of 4 numbers"},
      {"ppu.sprite", AssetKind::Sprite, R"({"pixelsPerUnit": 0})", "'pixelsPerUnit' must be above 0"},
      {"atlas.spriteatlas", AssetKind::SpriteAtlas, R"({"tag": "t", "sprites": [{"rect": [0, 0, 1, 1]}]})",
       "'sprites[0].name' is missing"},
      {"mat.mat", AssetKind::Material, R"({"floats": {"_A": 1}})", "'shader' is missing"},
      {"mat2.mat", AssetKind::Material, R"({"shader": "s", "floats": {"_A": "one"}})", "'floats._A' must be a number"},
      {"rt.rt", AssetKind::RenderTexture, R"({"width": 64, "height": 64, "depth": 8})", "'depth' must be 0, 16 or 24"},
      {"rt2.rt", AssetKind::RenderTexture, R"({"width": 64, "height": 64, "format": "DXT5"})",
       "'format' must be one of ARGB32, RGB565, R8, ARGBHalf"},
      {"rt3.rt", AssetKind::RenderTexture, R"({"width": 1e12, "height": 64})", "'width' must be a whole number"},
      {"anim.controller", AssetKind::AnimatorController,
       R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "B"}]}]}]})",
       "transition to unknown state 'B'"},
      {"skel.skeleton", AssetKind::SkeletonData, R"({"animations": [{"name": "idle"}]})",
       "'animations[0].length' is missing"},
      {"manifest", AssetKind::BundleManifest, "a\tb\n\tc\n", "line 2 has no bundle name"},
      {"manifest2", AssetKind::BundleManifest, "a\t\tb\n", "line 1 (a) has an empty dependency name"},
      {"shader.shader", AssetKind::Shader, R"({})", "'name' is missing"},
  };
  BundleWriter writer("broken");
  for (const auto& c : cases) writer.Add(c.name, c.kind, c.payload);
  Testing::TempDir dir;
  auto path = dir / "broken.bundle";
  writer.WriteToFile(path);
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    // The same open bundle serves all the cases, so a failed decode must not spoil the loads after
    // it.
    EXPECT_EQ(bundle->LoadAsset(c.name, c.kind), nullptr);
    ASSERT_EQ(log->Count(LogLevel::Error), 1u) << log->All();
    EXPECT_TRUE(log->Contains(
        LogLevel::Error,
        Log::Format("Cannot load asset '{0}' from bundle 'broken' ({1} at offset 0): ", c.name, path.string())))
        << log->All();
    EXPECT_TRUE(log->Contains(c.reason)) << log->All();
  }
}

// The name is stored inside the bundle, and both files carry "b", so the clash arises although the
// paths differ.
TEST(BundleErrors, ASecondBundleOfAnOpenBundlesNameIsRefused) {
  Testing::TempDir dir;
  auto a = dir.Write("a.bundle", TwoTextBundle());
  auto b = dir.Write("b.bundle", TwoTextBundle());
  ScopedLogCapture log;
  auto first = AssetBundle::LoadFromFile(a);
  ASSERT_TRUE(first);
  EXPECT_FALSE(AssetBundle::LoadFromFile(b));
  // Opening the very same file again is refused as well; it does not hand back the open bundle.
  EXPECT_FALSE(AssetBundle::LoadFromFile(a));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "b.bundle at offset 0: another open bundle is already named 'b'"))
      << log->All();
  EXPECT_EQ(AssetBundle::Find("b"), first);
  // Unloading frees the name, even with false as the argument, so the second file can now be
  // opened.
  first->Unload(false);
  EXPECT_TRUE(AssetBundle::LoadFromFile(b));
}

// Payloads are read at load time, not when opening, so a file can change in between and the read
// itself has to notice.
TEST(BundleErrors, AFileShrunkAfterOpeningGivesAnErrorOnLoad) {
  Testing::TempDir dir;
  auto path = dir.Write("b.bundle", TwoTextBundle());
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  // "22" is the last payload, so cutting one byte leaves two.txt short and one.txt untouched.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  ScopedLogCapture log;
  EXPECT_EQ(bundle->LoadAsset("two.txt", AssetKind::Text), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Cannot load asset 'two.txt' from bundle 'b'")) << log->All();
  EXPECT_TRUE(log->Contains("bytes short")) << log->All();
  // The failed read must leave the bundle usable for payloads that are still whole.
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("one.txt"));
}

// The picture is present but broken: the failure is logged under the picture's own name, and the
// material that refers to it still loads, with no texture.
TEST(BundleErrors, AReferenceThatDoesNotDecodeIsLoggedAndLeftEmpty) {
  BundleWriter writer("cycle");
  writer.Add("self.mat", AssetKind::Material,
             std::string_view(R"({"shader": "s", "textures": {"_MainTex": "self.png"}})"));
  writer.Add("self.png", AssetKind::Texture2D, std::string_view("not a picture"));
  Testing::TempDir dir;
  auto path = dir / "cycle.bundle";
  writer.WriteToFile(path);
  auto bundle = AssetBundle::LoadFromFile(path);
  ScopedLogCapture log;
  auto m = bundle->LoadAsset<Material>("self.mat");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->mainTexture(), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Cannot load asset 'self.png'")) << log->All();
}
