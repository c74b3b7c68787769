/*
 * Writes bundles with BundleWriter, opens them with AssetBundle and checks that assets of each
 * tested kind come back as they went in. The fixture's Open does the write and the opening through
 * a temporary folder, and its log capture covers the whole test, so tests can also demand that
 * nothing was logged as an error. Loading is where decoding and the lookup of referenced assets
 * happen, so a bundle that others refer to has to be open before they are loaded. The last tests
 * use the manifest and the writer directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <stb_image.h>

#include <fstream>

#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Shader.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {
// Members are destroyed in reverse order, so the capture ends before the folder goes away.
class BundleRoundTrip : public testing::Test {
 protected:
  // Returns an empty reference if the bundle cannot be opened, which callers assert on before use.
  Ref<AssetBundle> Open(const BundleWriter& writer) {
    auto path = dir / (writer.BundleName() + ".bundle");
    // A bundle name may hold slashes: "app/configs" would need a folder "app" before the file can
    // be written.
    std::filesystem::create_directories(path.parent_path());
    writer.WriteToFile(path);
    return AssetBundle::LoadFromFile(path);
  }
  Testing::TempDir dir;
  ScopedLogCapture log;
};
}  // namespace

// Places a bundle between foreign bytes, as in a larger pack file, and opens it by its offset.
TEST_F(BundleRoundTrip, WritesAtTheStreamOffsetAndOpensThere) {
  BundleWriter writer("app/configs");
  writer.Add("Assets/App/Configs/A.json", AssetKind::Text, std::string_view("{\"a\":1}"));
  writer.Add("assets/app/configs/b.txt", AssetKind::Text, std::string_view("bee"));
  auto path = dir / "pack.bin";
  uint64_t written;
  {
    // The inner block closes the stream, so all bytes have reached the file before it is opened
    // for reading.
    std::ofstream out(path, std::ios::binary);
    // Ten characters, which is why the bundle is opened at offset 10.
    out << "0123456789";
    // WriteTo returns the bundle's own size, not the stream position: the ten bytes before it are
    // not counted.
    written = writer.WriteTo(out);
    // Bytes after the bundle must not disturb opening it.
    out << "trailer";
  }
  EXPECT_EQ(written, writer.Size());
  EXPECT_EQ(written, writer.ToBytes().size());

  auto bundle = AssetBundle::LoadFromFile(path, 10);
  ASSERT_TRUE(bundle) << log->All();
  EXPECT_EQ(bundle->GetName(), "app/configs");
  EXPECT_EQ(bundle->FileOffset(), 10u);
  // Names are stored in lower case whatever the writer was given, and the lookups below ignore
  // case to match.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/app/configs/a.json", "assets/app/configs/b.txt"}));
  EXPECT_TRUE(bundle->Contains("ASSETS/APP/CONFIGS/B.TXT"));
  EXPECT_FALSE(bundle->Contains("assets/app/configs/c.txt"));
  auto bytes = bundle->LoadAssetBytes("ASSETS/app/configs/b.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "bee");
}

// Guards the cost of opening: a bundle with large payloads must not be read as a whole, neither on
// opening nor when a small asset is loaded.
TEST_F(BundleRoundTrip, OpeningReadsOnlyHeaderAndTableAndLoadingReadsOnlyThePayload) {
  BundleWriter writer("big");
  std::string payload(1 << 20, 'x');
  writer.Add("a.bin", AssetKind::Text, std::string_view(payload));
  writer.Add("b.txt", AssetKind::Text, std::string_view("small"));
  // What is left after taking away both payloads, the 1 MiB one and the 5 bytes of "small", is the
  // header, the bundle name and the table.
  auto head = writer.ToBytes().size() - payload.size() - 5;

  // The counter is static and also holds reads made before, so it has to be reset right before
  // opening.
  BundleFile::ResetBytesRead();
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(BundleFile::BytesRead(), head);
  bundle->LoadAsset<TextAsset>("b.txt");
  // Only the 5 bytes of b.txt are added; the 1,048,576 bytes of a.bin stay unread.
  EXPECT_EQ(BundleFile::BytesRead(), head + 5);
}

TEST_F(BundleRoundTrip, TextLoadsByLowerCaseNameAndOnlyAsItsKind) {
  BundleWriter writer("t");
  writer.Add("Assets/Lang/EN.json", AssetKind::Text, std::string_view("{\"hi\":\"Hello\"}"));
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);
  auto text = bundle->LoadAsset<TextAsset>("assets/lang/en.JSON");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "{\"hi\":\"Hello\"}");
  EXPECT_EQ(text->bytes().size(), text->text().size());
  // The asset's name is the last part of its path without the extension, in lower case.
  EXPECT_EQ(text->GetName(), "en");
  EXPECT_EQ(text->Kind(), AssetKind::Text);
  // A second load hands out the same object.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("assets/lang/en.json"), text);
  // Asking for the wrong kind or for a missing name gives null in silence, as the error count of 0
  // at the end shows; only a payload that fails to decode is an error.
  EXPECT_EQ(bundle->LoadAsset("assets/lang/en.json", AssetKind::Font), nullptr);
  EXPECT_EQ(bundle->LoadAsset("assets/lang/fr.json", AssetKind::Text), nullptr);
  EXPECT_EQ(log->Count(LogLevel::Error), 0u) << log->All();
}

// The pixel format follows the channels in the file: 4 give RGBA32, 3 give RGB24 and 1 gives R8,
// with no widening to a common format.
TEST_F(BundleRoundTrip, Pictures) {
  BundleWriter writer("arts");
  writer.Add("rgba.png", AssetKind::Texture2D, AssetFixtures::Png(5, 3, 4));
  writer.Add("rgb.png", AssetKind::Texture2D, AssetFixtures::Png(5, 3, 3));
  writer.Add("grey.png", AssetKind::Texture2D, AssetFixtures::Png(5, 3, 1));
  writer.Add("photo.jpg", AssetKind::Texture2D, AssetFixtures::Jpeg(16, 8));
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);

  struct Case {
    const char* name;
    TextureFormat format;
    int width, height;
  } cases[] = {{"rgba.png", TextureFormat::RGBA32, 5, 3},
               {"rgb.png", TextureFormat::RGB24, 5, 3},
               {"grey.png", TextureFormat::R8, 5, 3},
               {"photo.jpg", TextureFormat::RGB24, 16, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = bundle->LoadAsset<Texture2D>(c.name);
    ASSERT_TRUE(t) << log->All();
    EXPECT_EQ(t->format(), c.format);
    EXPECT_EQ(t->width(), c.width);
    EXPECT_EQ(t->height(), c.height);
    // Rows are packed without padding, even at the odd width of 5: the RGB24 picture takes 5 * 3 *
    // 3 = 45 bytes.
    EXPECT_EQ(t->GetRawTextureData().size(), size_t(c.width * c.height * BytesPerPixel(c.format)));
  }

  // The file's first row is the top: it becomes row height - 1. Fixture pixel (x, y) from the
  // top has red (x * 40 + y * 10) % 256.
  auto rgba = bundle->LoadAsset<Texture2D>("rgba.png");
  // Row 2 is the file's top row in a picture 3 high, so red is 2 * 40 + 0 = 80. Row 0 is the
  // file's third, which gives 80 + 20 = 100.
  EXPECT_EQ(rgba->GetPixel(2, 2), Color::FromBytes(80, 150, 220, 200));
  EXPECT_EQ(rgba->GetPixel(2, 0), Color::FromBytes(100, 170, 240, 200));
  auto grey = bundle->LoadAsset<Texture2D>("grey.png");
  // The single channel is read back as red, 1 * 40 = 40, with green and blue at 0.
  EXPECT_EQ(grey->GetPixel(1, 2), Color::FromBytes(40, 0, 0));
  auto photo = bundle->LoadAsset<Texture2D>("photo.jpg");
  // Row 7 is the top of 8, so red is near 3 * 40 = 120. JPEG loses detail, hence the tolerance of
  // 0.05, about 13 steps of 255.
  EXPECT_NEAR(photo->GetPixel(3, 7).r, 120 / 255.0f, 0.05f);
}

// One picture serves both as a texture and, asked for as a sprite, as a whole-picture sprite of
// that same texture; unloading with its objects destroys both.
TEST_F(BundleRoundTrip, APictureLoadsAsATextureAndAsAWholeSprite) {
  BundleWriter writer("arts");
  writer.Add("Assets/App/Arts/icon.png", AssetKind::Texture2D, AssetFixtures::Png(6, 4, 4));
  auto bundle = Open(writer);
  auto texture = bundle->LoadAsset<Texture2D>("assets/app/arts/icon.png");
  auto sprite = bundle->LoadAsset<Sprite>("Assets/App/Arts/icon.png");
  ASSERT_TRUE(texture && sprite) << log->All();
  // The sprite must share the texture object already loaded, not decode a second one.
  EXPECT_EQ(sprite->texture(), texture);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 6, 4}));
  EXPECT_EQ(sprite->GetName(), texture->GetName());
  // The sprite made from the picture is kept too, beside the texture under the same name.
  EXPECT_EQ(bundle->LoadAsset<Sprite>("assets/app/arts/icon.png"), sprite);
  // Only the sprite request is granted for a picture; other kinds still get null.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("assets/app/arts/icon.png"), nullptr);
  bundle->Unload(true);
  EXPECT_TRUE(sprite->IsDestroyed());
  EXPECT_TRUE(texture->IsDestroyed());
}

TEST_F(BundleRoundTrip, SoundsInEverySupportedEncoding) {
  BundleWriter writer("sounds");
  writer.Add("pcm8.wav", AssetKind::AudioClip, AssetFixtures::Wav(1, 8000, 800, 8));
  writer.Add("pcm16.wav", AssetKind::AudioClip, AssetFixtures::Wav(2, 22050, 2205, 16));
  writer.Add("float.wav", AssetKind::AudioClip, AssetFixtures::Wav(1, 48000, 24000, 32, true));
  // The fixture gives an empty string when no Vorbis encoder is available; the sound is then left
  // out of the bundle.
  std::string ogg = AssetFixtures::Ogg(2, 44100, 44100);
  if (!ogg.empty()) writer.Add("music.ogg", AssetKind::AudioClip, ogg);
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);

  struct Case {
    const char* name;
    int channels, frequency;
    // Counted per channel: the stereo sound has 2205 samples, not 4410, and so lasts 2205 / 22050
    // = 0.1 seconds.
    int64_t samples;
  } cases[] = {{"pcm8.wav", 1, 8000, 800}, {"pcm16.wav", 2, 22050, 2205}, {"float.wav", 1, 48000, 24000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = bundle->LoadAsset<AudioClip>(c.name);
    ASSERT_TRUE(clip) << log->All();
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_EQ(clip->samples(), c.samples);
    EXPECT_FLOAT_EQ(clip->length(), float(c.samples) / c.frequency);
    // The tone's second sample of channel 0 is 0.5 sin(0.1).
    EXPECT_NEAR(clip->GetData()[c.channels], 0.5f * std::sin(0.1f), 0.01f);
  }

  // Comes after the WAV checks, so those have run by the time the test is reported as skipped.
  if (ogg.empty()) GTEST_SKIP() << "no Vorbis encoder in this build: the Ogg case is not run";
  auto music = bundle->LoadAsset<AudioClip>("music.ogg");
  ASSERT_TRUE(music) << log->All();
  EXPECT_EQ(music->channels(), 2);
  EXPECT_EQ(music->frequency(), 44100);
  EXPECT_NEAR(music->length(), 1.0f, 0.01f);
  float peak = 0;
  for (float s : music->GetData()) peak = std::max(peak, std::abs(s));
  // Vorbis is lossy, so the tone's peak is compared loosely and no single sample is checked.
  EXPECT_NEAR(peak, 0.5f, 0.1f);
}

// A bare font file, without the fallback header, is a valid payload and comes back at its full
// size.
TEST_F(BundleRoundTrip, Font) {
  std::string ttf = AssetFixtures::Ttf();
  ASSERT_FALSE(ttf.empty()) << "fonts-dejavu-core is not installed";
  BundleWriter writer("fonts");
  writer.Add("Assets/Fonts/Main.ttf", AssetKind::Font, ttf);
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);
  auto font = bundle->LoadAsset<Font>("assets/fonts/main.ttf");
  ASSERT_TRUE(font) << log->All();
  EXPECT_EQ(font->bytes().size(), ttf.size());
  EXPECT_EQ(font->GetName(), "main");
}

TEST_F(BundleRoundTrip, AFontLoadsWithItsFallbacksAndACycleEnds) {
  const std::string ttf = AssetFixtures::Ttf();
  ASSERT_FALSE(ttf.empty()) << "fonts-dejavu-core is not installed";
  // Only a view: ttf has to outlive it, and the payload lambda reads through it on each call.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(ttf.data()), ttf.size());
  // Puts the list of fallback names in front of the font's bytes, giving the form that the bundle
  // stores.
  auto payload = [&](std::vector<std::string> fallbacks) {
    const std::vector<uint8_t> p = Font::EncodePayload(bytes, fallbacks);
    return std::string(p.begin(), p.end());
  };
  BundleWriter writer("fonts");
  // gone.ttf is in no bundle. Its absence must be logged and cost only that one entry, not the
  // font.
  writer.Add("main.ttf", AssetKind::Font, payload({"cjk.ttf", "gone.ttf"}));
  writer.Add("cjk.ttf", AssetKind::Font, payload({"main.ttf", "symbol.ttf"}));  // back to main: a cycle
  writer.Add("symbol.ttf", AssetKind::Font, ttf);
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);
  auto main = bundle->LoadAsset<Font>("main.ttf");
  ASSERT_TRUE(main) << log->All();
  EXPECT_EQ(main->bytes().size(), ttf.size()) << "the header is not part of the font";
  ASSERT_EQ(main->fallbacks().size(), 1u) << "gone.ttf is missing";
  const Font& cjk = *main->fallbacks()[0];
  EXPECT_EQ(cjk.GetName(), "cjk");
  ASSERT_EQ(cjk.fallbacks().size(), 2u);
  EXPECT_EQ(cjk.fallbacks()[1]->GetName(), "symbol");
  // The cycle ends: main, loaded again as cjk's fallback, leaves out cjk, which is on the way.
  const Font& again = *cjk.fallbacks()[0];
  EXPECT_EQ(again.GetName(), "main");
  // main has one fallback and this copy none, so it is a separate object, and the chain main, cjk,
  // main stops here instead of loading forever.
  EXPECT_TRUE(again.fallbacks().empty());
  EXPECT_NE(log->All().find("its fallback font gone.ttf is missing"), std::string::npos) << log->All();
}

TEST_F(BundleRoundTrip, SpritesAndAtlasesFindTheirTexturesInTheSameOrAnotherOpenBundle) {
  BundleWriter shared("shared");
  shared.Add("pages/page.png", AssetKind::Texture2D, AssetFixtures::Png(64, 32));
  // Has to be open, and stay open, before the second bundle's sprites are loaded, since they look
  // up pages/page.png while loading.
  auto sharedBundle = Open(shared);
  ASSERT_TRUE(sharedBundle);

  BundleWriter writer("ui");
  writer.Add("icons/coin.png", AssetKind::Texture2D, AssetFixtures::Png(8, 8));
  // The reference is written in mixed case and still finds the lower-case entry. It has no rect,
  // so the sprite takes in the whole 8 by 8 picture.
  writer.Add("icons/coin.sprite", AssetKind::Sprite,
             std::string_view(R"({"texture": "Icons/Coin.png", "pivot": [0.5, 0], "pixelsPerUnit": 50})"));
  writer.Add("icons/gem.sprite", AssetKind::Sprite,
             std::string_view(R"({"name": "Gem", "texture": "pages/page.png", "rect": [8, 0, 16, 16]})"));
  writer.Add("ui_main.spriteatlas", AssetKind::SpriteAtlas, std::string_view(R"({
      "tag": "ui_main", "texture": "pages/page.png",
      "sprites": [{"name": "btn", "rect": [0, 0, 32, 16]},
                  {"name": "coin", "texture": "icons/coin.png", "pivot": [0, 1]}]})"));
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);

  auto coin = bundle->LoadAsset<Sprite>("icons/coin.sprite");
  ASSERT_TRUE(coin) << log->All();
  // Without a "name" in the JSON the file name is used; gem.sprite has one, and "Gem" keeps its
  // capital.
  EXPECT_EQ(coin->GetName(), "coin");
  EXPECT_EQ(coin->texture(), bundle->LoadAsset<Texture2D>("icons/coin.png"));
  EXPECT_EQ(coin->rect(), Rect(0, 0, 8, 8));
  EXPECT_EQ(coin->pivot(), Vector2(0.5f, 0));
  EXPECT_EQ(coin->pixelsPerUnit(), 50);

  auto gem = bundle->LoadAsset<Sprite>("icons/gem.sprite");
  ASSERT_TRUE(gem);
  EXPECT_EQ(gem->GetName(), "Gem");
  // The texture is the shared bundle's own object, not a copy loaded for this bundle.
  EXPECT_EQ(gem->texture(), sharedBundle->LoadAsset<Texture2D>("pages/page.png"));
  EXPECT_EQ(gem->rect(), Rect(8, 0, 16, 16));

  auto atlas = bundle->LoadAsset<SpriteAtlas>("ui_main.spriteatlas");
  ASSERT_TRUE(atlas) << log->All();
  EXPECT_EQ(atlas->tag(), "ui_main");
  EXPECT_EQ(atlas->spriteCount(), 2u);
  auto btn = atlas->GetSprite("btn");
  ASSERT_TRUE(btn);
  // btn names no texture and gets the atlas's page, the same object gem uses; coin names its own
  // and so overrides the page.
  EXPECT_EQ(btn->texture(), gem->texture());
  EXPECT_EQ(btn->rect(), Rect(0, 0, 32, 16));
  EXPECT_EQ(atlas->GetSprite("coin")->texture(), coin->texture());
  EXPECT_EQ(atlas->GetSprite("coin")->pivot(), Vector2(0, 1));
  // An unknown sprite name gives null and logs no error, as the count below confirms.
  EXPECT_EQ(atlas->GetSprite("missing"), nullptr);
  EXPECT_EQ(log->Count(LogLevel::Error), 0u) << log->All();
}

// ResolveAsset takes no kind, so the caller learns it from the asset that comes back.
TEST_F(BundleRoundTrip, ResolveAssetFindsAnyKindInThisBundleFirstThenInOtherOpenBundles) {
  BundleWriter first("first");
  first.Add("shared.txt", AssetKind::Text, std::string_view("from first"));
  first.Add("only.txt", AssetKind::Text, std::string_view("only in first"));
  auto a = Open(first);
  BundleWriter second("second");
  second.Add("shared.txt", AssetKind::Text, std::string_view("from second"));
  second.Add("pic.png", AssetKind::Texture2D, AssetFixtures::Png(2, 2));
  auto b = Open(second);
  ASSERT_TRUE(a && b);
  // Both bundles hold shared.txt, and the one asked comes first although the other was opened
  // earlier. The cast is unchecked and relies on the entry having been written as Text.
  auto own = std::static_pointer_cast<TextAsset>(b->ResolveAsset("Shared.txt"));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->text(), "from second");
  auto elsewhere = std::static_pointer_cast<TextAsset>(b->ResolveAsset("only.txt"));
  ASSERT_TRUE(elsewhere);
  // An asset found in another bundle is that bundle's cached object.
  EXPECT_EQ(elsewhere, a->LoadAsset<TextAsset>("only.txt"));
  auto pic = b->ResolveAsset("pic.png");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Kind(), AssetKind::Texture2D);
  EXPECT_EQ(b->ResolveAsset("nowhere.txt"), nullptr);
}

// A name that no open bundle holds is only a warning, and the sprite loads without a texture. This
// differs from a referenced asset that exists but cannot be decoded, which logs an error.
TEST_F(BundleRoundTrip, AMissingReferenceWarnsAndLeavesItEmpty) {
  BundleWriter writer("ui");
  writer.Add("lost.sprite", AssetKind::Sprite, std::string_view(R"({"texture": "nowhere.png"})"));
  auto bundle = Open(writer);
  auto sprite = bundle->LoadAsset<Sprite>("lost.sprite");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "'lost.sprite' of bundle 'ui' refers to texture2d 'nowhere.png'"))
      << log->All();
}

TEST_F(BundleRoundTrip, MaterialsShadersAndRenderTextures) {
  BundleWriter writer("publics");
  writer.Add("noise.png", AssetKind::Texture2D, AssetFixtures::Png(4, 4));
  writer.Add("Publics/Shaders/GaussianBlur.shader", AssetKind::Shader, std::string_view(R"({"name": "Blur"})"));
  writer.Add("fade.mat", AssetKind::Material, std::string_view(R"({
      "shader": "UI/Dissolve", "color": [1, 0.5, 0.25, 1],
      "floats": {"_Value": 0.75}, "colors": {"_Edge": [0, 1, 0, 1]},
      "textures": {"_MainTex": "noise.png"}})"));
  writer.Add("Publics/Textures/RenderTextrue.renderTexture", AssetKind::RenderTexture, std::string_view(R"({
      "width": 512, "height": 256, "depth": 16, "format": "RGB565", "filter": "Point",
      "wrap": "Repeat", "samples": 4})"));
  writer.Add("defaults.renderTexture", AssetKind::RenderTexture, std::string_view(R"({"width": 8, "height": 8})"));
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);

  auto shader = bundle->LoadAsset<Shader>("publics/shaders/gaussianblur.shader");
  ASSERT_TRUE(shader) << log->All();
  // The name comes from the JSON, not from the file name gaussianblur.
  EXPECT_EQ(shader->GetName(), "Blur");

  auto m = bundle->LoadAsset<Material>("fade.mat");
  ASSERT_TRUE(m) << log->All();
  EXPECT_EQ(m->shaderName(), "UI/Dissolve");
  EXPECT_EQ(m->color(), Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(m->GetFloat("_Value"), 0.75f);
  EXPECT_EQ(m->GetColor("_Edge"), Color(0, 1, 0, 1));
  // The _MainTex entry is what mainTexture returns, and it is the cached picture of the bundle.
  EXPECT_EQ(m->mainTexture(), bundle->LoadAsset<Texture2D>("noise.png"));

  // A copy has its own values, so changing its float leaves the loaded material at 0.75. The
  // texture is shared, and the copy gets an instance ID of its own.
  auto copy = m->Copy();
  copy->SetFloat("_Value", 2);
  EXPECT_EQ(m->GetFloat("_Value"), 0.75f);
  EXPECT_EQ(copy->GetFloat("_Value"), 2);
  EXPECT_EQ(copy->mainTexture(), m->mainTexture());
  EXPECT_NE(copy->GetInstanceID(), m->GetInstanceID());

  auto rt = bundle->LoadAsset<RenderTextureDescription>("publics/textures/rendertextrue.rendertexture");
  ASSERT_TRUE(rt) << log->All();
  EXPECT_EQ(rt->width, 512);
  EXPECT_EQ(rt->height, 256);
  EXPECT_EQ(rt->depth, 16);
  EXPECT_EQ(rt->format, RenderTextureFormat::RGB565);
  EXPECT_EQ(rt->filterMode, FilterMode::Point);
  EXPECT_EQ(rt->wrapMode, TextureWrapMode::Repeat);
  EXPECT_EQ(rt->samples, 4);
  // A description needs only its width and height here; the checks below pin down the values used
  // for fields that are left out.
  auto defaults = bundle->LoadAsset<RenderTextureDescription>("defaults.renderTexture");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->depth, 24);
  EXPECT_EQ(defaults->format, RenderTextureFormat::ARGB32);
  EXPECT_EQ(defaults->filterMode, FilterMode::Bilinear);
  EXPECT_EQ(defaults->wrapMode, TextureWrapMode::Clamp);
  EXPECT_EQ(defaults->samples, 1);
}

TEST_F(BundleRoundTrip, TemplatesAnimatorsSkeletonsAndManifests) {
  BundleWriter writer("Android");
  writer.Add("prefabs/shop.prefab", AssetKind::ObjectTemplate,
             std::string_view(R"({"name": "Shop", "children": [{"name": "Button"}]})"));
  writer.Add("view.controller", AssetKind::AnimatorController, std::string_view(R"({"layers": [
      {"name": "Base Layer", "states": [
        {"name": "Open", "length": 0.5, "transitions": [{"to": "Idle", "exitTime": 0.9}]},
        {"name": "Idle"},
        {"name": "Close", "length": 0.25, "behaviours": ["Vestan.StateExit"]}]}]})"));
  writer.Add("hero.skeleton", AssetKind::SkeletonData,
             std::string_view(R"({"animations": [{"name": "idle", "length": 1.5}, {"name": "run", "length": 0.8}]})"));
  writer.Add(
      "AssetBundleManifest", AssetKind::BundleManifest,
      BundleManifest::Encode({{"app/ui", {"app/fonts", "publics"}}, {"app/fonts", {"publics"}}, {"publics", {}}}));
  auto bundle = Open(writer);
  ASSERT_TRUE(bundle);

  auto tpl = bundle->LoadAsset<ObjectTemplate>("prefabs/shop.prefab");
  ASSERT_TRUE(tpl) << log->All();
  // Taken from the path, not from the document's "Shop", unlike a shader or a sprite, whose JSON
  // name wins.
  EXPECT_EQ(tpl->GetName(), "shop");
  EXPECT_EQ(tpl->document()["children"][0]["name"], "Button");

  auto controller = bundle->LoadAsset<AnimatorController>("view.controller");
  ASSERT_TRUE(controller) << log->All();
  ASSERT_EQ(controller->layers().size(), 1u);
  const auto* layer = controller->FindLayer("Base Layer");
  ASSERT_TRUE(layer);
  // No default is given in the JSON, so the first state listed becomes the default.
  EXPECT_EQ(layer->defaultState, "Open");
  const auto* open = layer->FindState("Open");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->length, 0.5f);
  ASSERT_EQ(open->transitions.size(), 1u);
  EXPECT_EQ(open->transitions[0].to, "Idle");
  EXPECT_EQ(open->transitions[0].exitTime, 0.9f);
  EXPECT_EQ(layer->FindState("Close")->behaviours, std::vector<std::string>{"Vestan.StateExit"});
  // A state without a length gets 0.
  EXPECT_EQ(layer->FindState("Idle")->length, 0);

  auto skeleton = bundle->LoadAsset<SkeletonData>("hero.skeleton");
  ASSERT_TRUE(skeleton) << log->All();
  ASSERT_EQ(skeleton->animations().size(), 2u);
  EXPECT_EQ(skeleton->FindAnimation("run")->length, 0.8f);
  EXPECT_EQ(skeleton->FindAnimation("walk"), nullptr);

  auto manifest = bundle->LoadAsset<BundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest) << log->All();
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"app/ui", "app/fonts", "publics"}));
  EXPECT_EQ(manifest->GetDirectDependencies("app/ui"), (std::vector<std::string>{"app/fonts", "publics"}));
  // publics is needed by app/fonts as well as by app/ui, so it comes before app/fonts and appears
  // once.
  EXPECT_EQ(manifest->GetAllDependencies("app/ui"), (std::vector<std::string>{"publics", "app/fonts"}));
  EXPECT_EQ(manifest->GetAllDependencies("publics"), std::vector<std::string>{});
  // A bundle the manifest does not list gives an empty list, just like publics, which has no
  // dependencies; the result alone does not tell them apart.
  EXPECT_EQ(manifest->GetAllDependencies("unknown"), std::vector<std::string>{});
}

// From a the walk goes to b and then c, whose need b is already under way, so c is listed first.
// Back in b, a is where the walk began and is left out, which gives c, b.
TEST(BundleManifest, AllDependenciesFollowACycleOnlyOnce) {
  BundleManifest manifest("m", {{"a", {"b"}}, {"b", {"c", "a"}}, {"c", {"b"}}});
  EXPECT_EQ(manifest.GetAllDependencies("a"), (std::vector<std::string>{"c", "b"}));
}

// Lookups ignore case, so two names that differ only in case could not be told apart and the
// second is refused on Add.
TEST(BundleWriter, RefusesNamesEqualInLowerCaseAndEmptyNames) {
  BundleWriter writer("b");
  writer.Add("Assets/X.txt", AssetKind::Text, std::string_view("1"));
  EXPECT_THROW(writer.Add("assets/x.TXT", AssetKind::Text, std::string_view("2")), BundleWriteError);
  EXPECT_THROW(writer.Add("", AssetKind::Text, std::string_view("2")), BundleWriteError);
  // The table stores a name's length in a u16, which ends at 65535, so 70000 characters cannot be
  // written.
  EXPECT_THROW(writer.Add(std::string(70000, 'a'), AssetKind::Text, std::string_view("2")), BundleWriteError);
  // The three refused calls must leave nothing behind: only the first entry counts.
  EXPECT_EQ(writer.Count(), 1u);
}

TEST(BundleWriter, AnEmptyBundleOpens) {
  Testing::TempDir dir;
  auto path = dir / "empty.bundle";
  // With no entries the file is the header, the 2-byte name length and the 5 letters of "empty";
  // WriteToFile returns that size.
  EXPECT_EQ(BundleWriter("empty").WriteToFile(path), BundleFormat::kHeaderSize + 2 + 5);
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}
