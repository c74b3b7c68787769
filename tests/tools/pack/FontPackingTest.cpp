#include <gtest/gtest.h>

#include "engine/assets/Font.h"
#include "engine/text/FontFace.h"
#include "tests/tools/pack/ContentFixture.h"
#include "tools/pack/ContentCatalog.h"

using Engine::Font;
using Testing::ContentFixture;
using Vestan::Pack::ContentCatalog;

namespace {

constexpr uint32_t kHan = 0x6F22, kGrin = 0x1F600;

// The font payload the packer makes for the fixture's Plain.ttf: its fallbacks and its face.
struct PackedFont {
  std::vector<std::string> fallbacks;
  std::vector<uint8_t> bytes;
  std::shared_ptr<Engine::FontFace> face;
};

PackedFont PackFont(ContentFixture& content) {
  content.WriteConfig();
  const auto config = Vestan::Pack::PackConfig::Load(content.content() / "pack.json", content.content());
  const ContentCatalog catalog = ContentCatalog::Scan(content.content(), config);
  const std::string payload = ContentCatalog::PayloadOf(*catalog.Find("assets/app/fonts/plain.ttf"));
  PackedFont packed;
  std::span<const uint8_t> font;
  std::string error;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  EXPECT_TRUE(Font::DecodePayload(bytes, packed.fallbacks, font, error)) << error;
  packed.bytes.assign(font.begin(), font.end());
  packed.face = Engine::FontFace::Load(packed.bytes, error);
  EXPECT_TRUE(packed.face) << error;
  return packed;
}

TEST(FontPacking, AFontKeepsTheCharactersTheContentUsesAndTheSettingsAdd) {
  ContentFixture content;
  PackedFont plain = PackFont(content);
  ASSERT_TRUE(plain.face);
  EXPECT_TRUE(plain.face->HasCharacter('o')) << "the fixture's texts use it";
  EXPECT_FALSE(plain.face->HasCharacter(kHan)) << "no text uses it";
  EXPECT_FALSE(plain.face->HasCharacter(kGrin));
  EXPECT_TRUE(plain.fallbacks.empty());

  // A scene of the shipped folder (as an escape too), and the settings' extra characters.
  content.Write("Shipped/scenes/Boot.json", R"({"objects": [{"name": "\u6F22"}]})");
  content.Write("Assets/App/Fonts/Plain.fontsettings", "{\"characters\": \"\xF0\x9F\x98\x80\"}");
  PackedFont more = PackFont(content);
  ASSERT_TRUE(more.face);
  EXPECT_TRUE(more.face->HasCharacter(kHan));
  EXPECT_TRUE(more.face->HasCharacter(kGrin));

  content.Write("Assets/App/Fonts/Plain.fontsettings", R"({"subset": false})");
  const std::string whole = ContentFixture::SeedFont();
  EXPECT_EQ(PackFont(content).bytes, std::vector<uint8_t>(whole.begin(), whole.end())) << "kept whole";
}

TEST(FontPacking, FallbacksAreStoredLowerCased) {
  ContentFixture content;
  content.Write("Assets/App/Fonts/Cjk.ttf", ContentFixture::SeedFont());
  content.Write("Assets/App/Fonts/Plain.fontsettings", R"({"fallbacks": ["Assets/App/Fonts/Cjk.TTF"]})");
  EXPECT_EQ(PackFont(content).fallbacks, std::vector<std::string>{"assets/app/fonts/cjk.ttf"});
}

}  // namespace
