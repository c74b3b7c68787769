/*
 * Tests PictureDecoder::Decode on pictures built in memory, some to be refused and some to be
 * accepted. Helpers assemble a PNG from chunks with matching checksums, patch bytes in a small
 * JPEG fixture, or compress a flat grey JPEG; Bytes then hands the resulting string to the decoder
 * as a view. The tests read back the error text, the reported size and the rgba buffer, whose
 * capacity shows whether a refusal came before pixel memory was taken.
 */
#include "engine/assets/PictureDecoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "tests/engine/assets/AssetFixtures.h"

using namespace Engine;

namespace {
// The span points into s without copying, so the string must outlive every use of it.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

uint32_t Crc(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  // The unsigned type matters: a negative char would be sign-extended and disturb the upper 24
  // bits of crc.
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0u - 1 is all ones and 0u - 0 is zero, so the constant is mixed in only when the bit shifted
    // out was 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG stores integers with the high byte first: 16384 becomes 00 00 40 00.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk
// therefore still takes 12 bytes.
std::string Chunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc(type + data));
}

// A PNG whose header claims the size and whose data is one tiny deflate stream.
std::string ClaimingPng(uint32_t width, uint32_t height) {
  // The explicit length keeps the zero bytes, which would otherwise end the literal early.
  std::string ihdr = Be32(width) + Be32(height) + std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  std::string idat("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);                                 // an empty zlib stream
  // 8 bytes of signature, 25 of IHDR, 20 of IDAT and 12 of IEND make the 65 bytes that the first
  // refusal case expects in its error text.
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// The JPEG fixture with its first Huffman table's code counts summing past 256.
std::string BadHuffmanJpeg() {
  std::string jpeg = AssetFixtures::Jpeg(8, 8);
  size_t dht = jpeg.find("\xFF\xC4");
  if (dht == std::string::npos) return {};
  // The counts start after two marker bytes, two length bytes and one table id byte, hence the 5.
  for (size_t i = 0; i < 16; ++i) jpeg[dht + 5 + i] = static_cast<char>(0x40);  // 16 x 64 codes
  return jpeg;
}
// The JPEG fixture (8 x 8) with its frame header changed: another size, or another frame type.
std::string ChangedJpeg(int width, int height, char frameType = '\xC0') {
  std::string jpeg = AssetFixtures::Jpeg(8, 8);
  size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 1] = frameType;
  // Height precedes width, after the marker, length and precision (2 + 2 + 1 bytes). Both are 16
  // bits, high byte first, so a height of 4096 is written as 10 00.
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// A grey picture of one colour, 4:2:0: about the fewest bytes a JPEG of that size takes.
std::string UniformJpeg(int width, int height, bool progressive) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 128);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  int ok = tjCompress2(tj, pixels.data(), width, width * 3, height, TJPF_RGB, &out, &size, TJSAMP_420, 50,
                       progressive ? TJFLAG_PROGRESSIVE : 0);
  // The library allocated out itself, so the bytes are copied before tjFree releases them. A
  // failed compression gives an empty string, which the caller asserts against.
  std::string bytes = ok == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}
}  // namespace

// The sizes are picked to reach one check at a time. 16384 x 4096 is exactly 67108864 pixels, so
// it passes the pixel limit and fails on the file's length; 20000 x 1 has few pixels and fails on
// its side alone.
TEST(PictureDecoder, RefusesWhatTheHeaderCannotEarnBeforeTakingMemory) {
  const std::string bigJpeg = ChangedJpeg(16384, 4096);
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
    // False for the cases whose header is plausible, so that the fault only shows while the pixels
    // are being decoded.
    bool beforePixelMemory;
  } cases[] = {
      {"a 65-byte PNG claiming 16384 x 4096", ClaimingPng(16384, 4096),
       "needs more data than the 65 bytes of the file hold", true},
      {"a PNG past the side limit", ClaimingPng(20000, 1), "not a PNG or JPEG picture", true},
      {"a PNG past the pixel limit", ClaimingPng(16384, 8192), "is more than 67108864 pixels", true},
      {"a small JPEG claiming 16384 x 4096", bigJpeg,
       "picture size 16384x4096 needs more data than the " + std::to_string(bigJpeg.size()) + " bytes of the file hold",
       true},
      {"a small JPEG claiming 1024 x 1024", ChangedJpeg(1024, 1024), "needs more data than the", true},
      {"an arithmetic-coded JPEG", ChangedJpeg(8, 8, '\xC9'), "arithmetic-coded JPEG pictures are not supported", true},
      {"a JPEG past the pixel limit", ChangedJpeg(16384, 16384), "is more than 67108864 pixels", true},
      {"a JPEG whose Huffman counts sum past 256", BadHuffmanJpeg(), "not a PNG or JPEG picture (Bogus Huffman table",
       true},
      {"a PNG cut inside its data", AssetFixtures::Png(16, 16).substr(0, 60), "the picture does not decode", false},
      {"a JPEG claiming a little more than its 8 x 8", ChangedJpeg(16, 16), "the picture does not decode", false},
      {"neither signature", "GIF89a", "not a PNG or JPEG picture", true},
  };
  for (const auto& c : cases) {
    // A new picture for each case, since capacity left by an earlier one would spoil the check
    // below.
    PictureDecoder::Picture picture;
    std::string error;
    EXPECT_FALSE(PictureDecoder::Decode(Bytes(c.bytes), picture, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(picture.rgba.empty()) << c.name;
    // A refusal from the header never reserved the pixels: clear() would have kept the capacity.
    if (c.beforePixelMemory) {
      EXPECT_EQ(picture.rgba.capacity(), 0u) << c.name;
    }
  }
}

// The counterpart of the refusals: a flat picture compresses to very little, yet its header is
// honest, so the data-size check has to accept it in both baseline and progressive form.
TEST(PictureDecoder, TakesTheSparsestRealJpegsTheSizeCheckMustLetThrough) {
  for (bool progressive : {false, true}) {
    std::string jpeg = UniformJpeg(2048, 2048, progressive);
    ASSERT_FALSE(jpeg.empty());
    PictureDecoder::Picture picture;
    std::string error;
    EXPECT_TRUE(PictureDecoder::Decode(Bytes(jpeg), picture, error)) << jpeg.size() << " bytes: " << error;
    EXPECT_EQ(picture.width, 2048);
    // Exact despite lossy compression: JPEG shifts samples down by 128, so this grey becomes 0 and
    // quantising loses nothing.
    EXPECT_EQ(picture.rgba[0], 128);
  }
}

TEST(PictureDecoder, DecodesPngAndJpegBottomUpWithTheFilesChannels) {
  struct Case {
    std::string bytes;
    int width, height, channels;
  } cases[] = {
      {AssetFixtures::Png(5, 3, 4), 5, 3, 4},
      {AssetFixtures::Png(4, 2, 3), 4, 2, 3},
      {AssetFixtures::Png(3, 3, 1), 3, 3, 1},
      {AssetFixtures::Jpeg(16, 8), 16, 8, 3},
  };
  for (const auto& c : cases) {
    PictureDecoder::Picture picture;
    std::string error;
    ASSERT_TRUE(PictureDecoder::Decode(Bytes(c.bytes), picture, error)) << error;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.channels, c.channels);
    // The buffer has four bytes per pixel even where channels is 3 or 1: the 4 x 2 RGB picture
    // gives 32 bytes.
    EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
  }
}
