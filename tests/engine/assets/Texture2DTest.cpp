/*
 * Tests Texture2D from single pixels up to memory accounting. The early tests write pixels and
 * read them back through the format, the wrap mode and bilinear sampling; later ones send textures
 * through PNG bytes and back, and try empty or negative sizes. The last one follows a
 * MemoryAccount while textures are made, resized, refused and freed, so its steps depend on the
 * balance left by those before.
 */
#include <gtest/gtest.h>

#include <stb_image.h>

#include "engine/assets/Resources.h"
#include "engine/assets/Texture2D.h"
#include "tests/engine/assets/AssetFixtures.h"

using namespace Engine;

namespace {
// A view, not a copy: a temporary string passed here lasts only until the end of the full
// expression that made it.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Compares with a tolerance because interpolated channels are floats that need not come out exact.
void ExpectNear(Color a, Color b) {
  EXPECT_NEAR(a.r, b.r, 1e-3f);
  EXPECT_NEAR(a.g, b.g, 1e-3f);
  EXPECT_NEAR(a.b, b.b, 1e-3f);
  EXPECT_NEAR(a.a, b.a, 1e-3f);
}
}  // namespace

// A channel the format does not store is lost on writing: R8 keeps the 10 and reads back zero for
// green and blue.
TEST(Texture2D, PixelsInEachFormat) {
  Color c = Color::FromBytes(10, 20, 30, 40);
  struct Case {
    TextureFormat format;
    Color expected;
  } cases[] = {{TextureFormat::RGBA32, c},
               {TextureFormat::RGB24, Color::FromBytes(10, 20, 30)},
               {TextureFormat::R8, Color::FromBytes(10, 0, 0)}};
  for (const auto& k : cases) {
    Texture2D t(3, 2, k.format);
    EXPECT_EQ(t.GetPixel(1, 1).r, 0);
    t.SetPixel(1, 1, c);
    EXPECT_EQ(t.GetPixel(1, 1), k.expected);
    EXPECT_EQ(t.GetRawTextureData().size(), size_t(6 * BytesPerPixel(k.format)));
    // Rows lie one after another from y = 0, so pixel (1, 1) of a width of 3 has index 4, which is
    // byte 16 in RGBA32.
    EXPECT_EQ(t.GetRawTextureData()[(1 * 3 + 1) * BytesPerPixel(k.format)], 10);
    // Without a range check, x = 3 on row 0 would have index 3 and overwrite pixel (0, 1), and x =
    // -1 would fall before the buffer.
    t.SetPixel(3, 0, c);  // outside: ignored
    t.SetPixel(-1, 0, c);
  }
}

TEST(Texture2D, OutsideCoordinatesClampUnlessSetToRepeat) {
  Texture2D t(2, 2);
  t.SetPixel(0, 0, Color(1, 0, 0, 1));
  t.SetPixel(1, 1, Color(0, 0, 1, 1));
  EXPECT_EQ(t.GetPixel(5, 9), Color(0, 0, 1, 1));
  EXPECT_EQ(t.GetPixel(-3, -3), Color(1, 0, 0, 1));
  t.wrapMode = TextureWrapMode::Repeat;
  EXPECT_EQ(t.GetPixel(2, 2), Color(1, 0, 0, 1));
  // Repeating needs a remainder that is never negative: in C++ -1 % 2 is -1, but the wanted texel
  // is 1.
  EXPECT_EQ(t.GetPixel(-1, -1), Color(0, 0, 1, 1));
}

// A position u falls at u * width - 0.5 in texels. With two texels, 0.5 gives 0.5, an even mix,
// and 0.625 gives 0.75, three quarters of the second.
TEST(Texture2D, BilinearSamplesBetweenTexelCentres) {
  Texture2D t(2, 1);
  t.wrapMode = TextureWrapMode::Clamp;
  t.SetPixel(0, 0, Color(0, 0, 0, 1));
  t.SetPixel(1, 0, Color(1, 1, 1, 1));
  ExpectNear(t.GetPixelBilinear(0.25f, 0.5f), Color(0, 0, 0, 1));  // centre of texel 0
  ExpectNear(t.GetPixelBilinear(0.5f, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  ExpectNear(t.GetPixelBilinear(0.625f, 0.5f), Color(0.75f, 0.75f, 0.75f, 1));
  // This is position 1.5, past the last centre, so clamping takes texel 1 for both neighbours.
  ExpectNear(t.GetPixelBilinear(1.0f, 0.5f), Color(1, 1, 1, 1));
  // Repeating, the corner u = 0 sits halfway between the last and the first texel.
  t.wrapMode = TextureWrapMode::Repeat;
  ExpectNear(t.GetPixelBilinear(0.0f, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  ExpectNear(t.GetPixelBilinear(1e9f, 1e9f), t.GetPixelBilinear(1e9f, 1e9f));  // far off, no crash
  // With no texels there is nothing to blend, and the result is the clear colour.
  EXPECT_EQ(Texture2D(0, 0).GetPixelBilinear(0.5f, 0.5f), Color::clear());
}

TEST(Texture2D, EncodeToPngRoundTripsAndWritesTheTopRowFirst) {
  Texture2D t(3, 2);
  // Red encodes the column and green the row, so a flipped or mirrored picture would show up in
  // the comparisons.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) t.SetPixel(x, y, Color::FromBytes(x * 50, y * 100, 7, 255));
  auto png = t.EncodeToPNG();
  ASSERT_FALSE(png.empty());

  int w, h, n;
  // Decoded by stb_image directly, so the row order is checked without relying on LoadImage, which
  // could hide a matching flip.
  unsigned char* raw = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  ASSERT_TRUE(raw);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(raw[1], 100) << "file row 0 is the texture's top row (y = 1)";
  stbi_image_free(raw);

  // Starts at another size, so the load has to resize it.
  Texture2D back(4, 4);
  ASSERT_TRUE(back.LoadImage(png));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.GetPixel(x, y), t.GetPixel(x, y));

  Texture2D grey(2, 2, TextureFormat::R8);
  grey.SetPixel(0, 1, Color(0.5f, 0, 0));
  std::string error;
  auto decoded = Texture2D::Decode("g", grey.EncodeToPNG(), error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->format(), TextureFormat::R8);
  // Compared with the stored pixel, not with 0.5, because 0.5 * 255 = 127.5 has no exact byte.
  EXPECT_EQ(decoded->GetPixel(0, 1), grey.GetPixel(0, 1));
  EXPECT_TRUE(Texture2D(0, 5).EncodeToPNG().empty());
}

// The PNG has four channels but the texture stays RGB24. A successful load raises applyCount, and
// a failed one leaves the earlier size in place.
TEST(Texture2D, LoadImageKeepsTheFormatAndRefusesBadBytes) {
  Texture2D t(4, 4, TextureFormat::RGB24);
  uint64_t applied = t.applyCount();
  ASSERT_TRUE(t.LoadImage(Bytes(AssetFixtures::Png(6, 5, 4))));
  EXPECT_EQ(t.format(), TextureFormat::RGB24);
  EXPECT_EQ(t.width(), 6);
  EXPECT_EQ(t.height(), 5);
  EXPECT_GT(t.applyCount(), applied);
  EXPECT_FALSE(t.LoadImage(Bytes("definitely not a picture")));
  EXPECT_EQ(t.width(), 6);
}

// A negative side becomes 0, after which reads give the clear colour and writes must do no harm.
TEST(Texture2D, NegativeSizesMakeAnEmptyTexture) {
  Texture2D t(-3, 4);
  EXPECT_EQ(t.width(), 0);
  EXPECT_EQ(t.GetPixel(0, 0), Color::clear());
  t.SetPixel(0, 0, Color::white());
}

// Both calls must give the same object, and the flag is what marks it to be kept by the sweep that
// follows.
TEST(Texture2D, WhiteTextureIsSharedFourByFourWhiteAndNeverSwept) {
  auto white = Texture2D::whiteTexture();
  EXPECT_EQ(white, Texture2D::whiteTexture());
  EXPECT_EQ(white->width(), 4);
  EXPECT_EQ(white->height(), 4);
  EXPECT_EQ(white->GetPixel(3, 3), Color::white());
  EXPECT_TRUE(HasFlag(white->hideFlags, HideFlags::DontUnloadUnusedAsset));
  Resources::UnloadUnusedAssets();
  EXPECT_FALSE(white->IsDestroyed());
}

// Pixels made at the script's request count against its account from before they are allocated
// until they are freed, through every size the texture takes.
TEST(Texture2D, ChargedPixelsCountAgainstTheAccountWhileTheyLive) {
  auto account = std::make_shared<MemoryAccount>();
  account->SetLimit(1000);
  auto texture = std::make_shared<Texture2D>(10, 10, TextureFormat::RGBA32, false, account);
  EXPECT_EQ(account->InUse(), 400u);
  EXPECT_EQ(texture->ChargedBytes(), 400u);

  texture->Reinitialize(12, 12);
  EXPECT_EQ(account->InUse(), 576u);
  // 16 x 16 x 4 = 1024 bytes, over the limit of 1000 even on its own.
  EXPECT_THROW(texture->Reinitialize(16, 16), MemoryLimitError);
  EXPECT_EQ(texture->width(), 12) << "a refused size leaves the texture as it was";
  EXPECT_EQ(account->InUse(), 576u);
  texture->Reinitialize(2, 2);
  EXPECT_EQ(account->InUse(), 16u);

  // Made without an account, so its own 1024 bytes are not charged; only loading its PNG into the
  // charged texture is refused.
  Texture2D big(16, 16);
  std::vector<uint8_t> png = big.EncodeToPNG();
  EXPECT_THROW(texture->LoadImage(png), MemoryLimitError);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(account->InUse(), 16u);

  // Caught by hand, not with EXPECT_THROW, so that the message can be compared.
  try {
    Texture2D refused(20, 20, TextureFormat::RGBA32, false, account);
    ADD_FAILURE() << "a texture over the cap is made";
  } catch (const MemoryLimitError& e) {
    EXPECT_STREQ(e.what(),
                 "not enough memory for a 20 x 20 texture (1600 bytes): the script holds 16 bytes of its 1000 bytes");
  }
  // The constructor threw, so no object exists to give a charge back later; the balance must
  // already be unchanged.
  EXPECT_EQ(account->InUse(), 16u);

  // An engine-made texture charged when handed over, then freed by the sweep's destroy.
  auto made = std::make_shared<Texture2D>(8, 8, TextureFormat::R8);
  // R8 takes one byte per pixel, so 64 bytes join the 16 already held.
  made->ChargeTo(account);
  EXPECT_EQ(account->InUse(), 80u);
  // Destroy returns the charge at once, although made still points to the object.
  made->Destroy();
  EXPECT_EQ(account->InUse(), 16u);
  texture.reset();
  EXPECT_EQ(account->InUse(), 0u);
  // Engine loads are never charged.
  Texture2D loaded(30, 30);
  EXPECT_EQ(loaded.ChargedBytes(), 0u);
  EXPECT_EQ(account->InUse(), 0u);
}
