/*
 * Tests how font faces are loaded: the system's default, a file by path, bytes in memory and Font
 * assets. The damage tests work on copies of the default font's bytes, cut short or partly
 * overwritten, and accept either a refusal with a reason or a face that can be laid out. The
 * random generators have fixed seeds, so each run damages the same places. Except for the
 * missing-file test, the tests need DejaVu Sans on the system.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/assets/Font.h"
#include "engine/core/Log.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixture.h"

using namespace Engine;
using namespace Engine::TextTest;

namespace {

TEST(FontFace, TheDefaultFontIsDejaVuSansFromTheSystem) {
  auto face = DefaultFace();
  ASSERT_TRUE(face);
  EXPECT_EQ(face->familyName(), "DejaVu Sans");
  EXPECT_GT(face->glyphCount(), 1000);
  EXPECT_EQ(face->unitsPerEm(), 2048);
  std::string error;
  // This compares the handles and not the fonts, so a second face loaded from the same file would
  // fail.
  EXPECT_EQ(FontFace::Default(error), face) << "loaded once";

  const FaceMetrics m = face->Metrics(20);
  EXPECT_GT(m.ascender, 15);
  // The descender is measured from the baseline downwards and is negative, so subtracting it from
  // the ascender gives the full extent from top to bottom.
  EXPECT_LT(m.descender, -3);
  EXPECT_GE(m.lineHeight, m.ascender - m.descender);
}

TEST(FontFace, AMissingFontFileIsAnErrorNamingIt) {
  std::string error;
  EXPECT_FALSE(FontFace::LoadFile("/nonexistent/Missing.ttf", error));
  EXPECT_NE(error.find("/nonexistent/Missing.ttf"), std::string::npos) << error;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(FontFace, BytesThatAreNoUsableFontAreRefusedWithAReason) {
  const std::vector<uint8_t> real = DefaultFontBytes();
  // An unreadable font file gives an empty vector. The test has to stop here then, because begin()
  // + 1024 below would run past its end.
  ASSERT_GT(real.size(), 100000u);
  std::vector<uint8_t> noTables = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // A part of the expected error text, so a row passes only if its bytes are refused for this
    // reason and not by some other check.
    const char* reason;
  } cases[] = {
      {"empty", {}, "empty"},
      {"a text", {'h', 'e', 'l', 'l', 'o'}, "too short"},
      {"random bytes", RandomBytes(4096, 7), "not a TrueType or OpenType font"},
      {"a header without tables", noTables, "no tables"},
      {"the first kilobyte of a real font", {real.begin(), real.begin() + 1024}, "cut off"},
      {"half of a real font", {real.begin(), real.begin() + real.size() / 2}, "cut off"},
      {"a real font without its last byte", {real.begin(), real.end() - 1}, "cut off"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(FontFace::Load(c.bytes, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// Damaged fonts that still load must lay out and rasterise without harm.
TEST(FontFace, DamagedFontsNeverCrashTheLayout) {
  const std::vector<uint8_t> real = DefaultFontBytes();
  std::mt19937 random(11);
  // An OpenType file starts with a 12-byte header, whose bytes 4 and 5 hold the table count with
  // the high byte first, followed by 16 bytes for each table. With 19 tables, for example, the
  // directory ends at 12 + 16 * 19 = 316.
  const size_t directoryEnd = 12 + 16 * size_t((real[4] << 8) | real[5]);
  GlyphAtlas atlas;
  int loaded = 0;
  for (int round = 0; round < 12; ++round) {
    std::vector<uint8_t> bytes = real;
    // Damage the tables (past the directory, which is checked) the loader and shaper read first.
    for (int k = 0; k < 64; ++k) bytes[directoryEnd + random() % 4096] = static_cast<uint8_t>(random());
    // The first pass stays within 4096 bytes of the directory; this one spreads over the whole
    // rest of the file. The modulo keeps each index between directoryEnd and the last byte.
    for (int k = 0; k < 256; ++k)
      bytes[directoryEnd + random() % (bytes.size() - directoryEnd)] = static_cast<uint8_t>(random());
    std::string error;
    auto face = FontFace::Load(bytes, error);
    if (!face) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++loaded;
    TextSettings s;
    s.text = "Waffle \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81";
    s.rect = {0, 0, 80, 200};
    s.fontSize = 24;
    TextMesh mesh = TextLayout::Layout(s, *face, atlas);
    // One atlas serves all rounds, so the glyphs of each loaded face add to it, and it must still
    // keep to its largest size.
    EXPECT_LE(atlas.width(), GlyphAtlas::kMaxSize);
  }
  EXPECT_GT(loaded, 0) << "the damage must reach the layout";
}

TEST(FontFace, AFontAssetGetsItsFaceOnceAndAnUnreadableOneTheDefault) {
  auto sink = std::make_shared<CaptureLogSink>();
  Log::AddSink(sink);
  const CaptureLogSink& log = *sink;
  auto good = std::make_shared<Font>("Sans", DefaultFontBytes());
  auto bad = std::make_shared<Font>("Broken", std::vector<uint8_t>{1, 2, 3, 4});
  auto face = FontFace::ForFont(good);
  ASSERT_TRUE(face);
  EXPECT_EQ(FontFace::ForFont(good), face);
  EXPECT_NE(face, DefaultFace()) << "a face of the font's own bytes";
  EXPECT_EQ(face->familyName(), "DejaVu Sans");

  EXPECT_EQ(FontFace::ForFont(bad), DefaultFace());
  // Asking again must not warn again: the count of one below covers both calls, so the failed load
  // is remembered.
  EXPECT_EQ(FontFace::ForFont(bad), DefaultFace());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << log.All();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Font Broken cannot be read")) << log.All();
  EXPECT_EQ(FontFace::ForFont(nullptr), DefaultFace());
  Log::RemoveSink(sink);
}

}  // namespace
