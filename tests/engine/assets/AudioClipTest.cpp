/*
 * Tests that AudioClip::Decode brings WAV and Ogg Vorbis samples into the range -1 to 1 and
 * refuses a damaged chained stream. Helpers build the input bytes: WAV files from literal samples,
 * and Ogg chains by patching the pages of an encoded tone. Decoded turns a clip into a plain
 * vector for comparison. The Ogg tests skip themselves when the fixture returns no data.
 */
#include "engine/assets/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fuzz/seeds/WavWriter.h"
#include "tests/engine/assets/AssetFixtures.h"

using namespace Engine;

namespace {
// Views the string without copying, so the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

void Put(std::string& out, uint32_t v, int bytes) { FuzzSeeds::PutLittleEndian(out, v, bytes); }

std::string Floats(std::initializer_list<float> samples) {
  std::string data;
  for (float f : samples) {
    uint32_t raw;
    std::memcpy(&raw, &f, 4);
    Put(data, raw, 4);
  }
  return data;
}

std::string Ints(std::initializer_list<int> samples, int bits) {
  std::string data;
  // A negative value keeps its two's complement low bytes: -32768 in 16 bits is written as 00 80.
  for (int v : samples) Put(data, static_cast<uint32_t>(v), bits / 8);
  return data;
}

// A mono 8 kHz WAV; `extensible` writes the 40-byte format chunk with `format` as its sub-format.
// `claimed` is the data chunk's size field when it is not the data's own.
std::string Wav(int format, int bits, const std::string& data, bool extensible = false, uint32_t claimed = 0) {
  return FuzzSeeds::WriteWav(format, 1, bits, data, extensible, claimed);
}

// Ogg's page checksum: highest bit first, starting from 0 and without a final inversion. 0u - (crc
// >> 31) is all ones when the top bit is set, so the polynomial is applied exactly then.
uint32_t OggCrc(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char b : page) {
    crc ^= uint32_t{b} << 24;
    for (int k = 0; k < 8; ++k) crc = (crc << 1) ^ (0x04C11DB7u & (0u - (crc >> 31)));
  }
  return crc;
}

// Two streams one after the other, the second with its own serial number and a first header
// that says 0 channels: a chain whose second link is damaged.
std::string ChainWithDamagedSecondLink(const std::string& first, std::string second) {
  // Walks page by page: a 27-byte header whose last byte counts the segments, a table of their
  // sizes, then the body. Sizes 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
  for (size_t at = 0; at + 27 <= second.size();) {
    size_t segments = static_cast<unsigned char>(second[at + 26]);
    size_t body = at + 27 + segments, size = 27 + segments;
    for (size_t s = 0; s < segments; ++s) size += static_cast<unsigned char>(second[at + 27 + s]);
    second[at + 14] ^= 0x5A;                   // serial number
    if (at == 0) second[body + 11] = '\0';      // the identification header's channel count
    // The checksum is computed with its own field at zero, then stored lowest byte first. Without
    // this the reader could reject the page for its checksum and never reach the channel count.
    second.replace(at + 22, 4, std::string(4, '\0'));
    uint32_t crc = OggCrc(second.substr(at, size));
    for (int k = 0; k < 4; ++k) second[at + 22 + k] = static_cast<char>(crc >> (8 * k));
    at += size;
  }
  return first + second;
}

std::vector<float> Decoded(const std::string& bytes, std::string& error) {
  auto clip = AudioClip::Decode("clip", Bytes(bytes), error);
  // A failure gives an empty vector, with the reason left in error.
  if (!clip) return {};
  return {clip->GetData().begin(), clip->GetData().end()};
}
}  // namespace

TEST(AudioClip, WavSamplesOfEveryFormatComeOutInRangeAndNaNAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<float> samples;
  } cases[] = {
      {"float: NaN and 1e30", Wav(3, 32, Floats({nan, 1e30f})), {0.0f, 1.0f}},
      {"float: infinities, -1e30 and values in range", Wav(3, 32, Floats({-inf, inf, -1e30f, 0.25f, -1.0f})),
       {-1.0f, 1.0f, -1.0f, 0.25f, -1.0f}},
      {"extensible float: 3e23", Wav(3, 32, Floats({3e23f}), true), {1.0f}},
      {"extensible float: -NaN", Wav(3, 32, Floats({-nan}), true), {0.0f}},
      {"extensible 16-bit PCM", Wav(1, 16, Ints({-32768, 32767}, 16), true), {-1.0f, 32767 / 32768.0f}},
      {"16-bit PCM", Wav(1, 16, Ints({-32768, 0, 16384}, 16)), {-1.0f, 0.0f, 0.5f}},
      {"8-bit PCM", Wav(1, 8, Ints({0, 128, 255}, 8)), {-1.0f, 0.0f, 127 / 128.0f}},
      {"16-bit PCM claiming 4 GiB of data", Wav(1, 16, Ints({16384, -16384}, 16), false, 0xFFFFFFFF), {0.5f, -0.5f}},
  };
  // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and two 4-byte floats; the
  // extensible case has 48, 8 and 4 after the 12.
  EXPECT_EQ(cases[0].bytes.size(), 52u);
  EXPECT_EQ(cases[2].bytes.size(), 72u);
  for (const auto& c : cases) {
    std::string error;
    // Compares exactly, which works because the integer results are fractions of 128 or 32768 that
    // a float holds. A NaN left in the output would fail, as it equals nothing.
    EXPECT_EQ(Decoded(c.bytes, error), c.samples) << c.name << ": " << error;
  }
}

TEST(AudioClip, OggSamplesComeOutInRange) {
  std::string loud = AssetFixtures::Ogg(1, 8000, 4000, 4.0f);
  if (loud.empty()) GTEST_SKIP() << "no Vorbis encoder in this build";
  std::string error;
  std::vector<float> samples = Decoded(loud, error);
  ASSERT_FALSE(samples.empty()) << error;
  float peak = 0;
  for (float s : samples) {
    // Checked separately because std::max(peak, NaN) returns peak and would hide it.
    ASSERT_FALSE(std::isnan(s));
    peak = std::max(peak, std::abs(s));
  }
  EXPECT_EQ(peak, 1.0f);  // the tone reaches past 1 and is cut there
}

TEST(AudioClip, RefusesAChainedOggStreamWhoseSecondLinkIsDamaged) {
  std::string tone = AssetFixtures::Ogg(1, 8000, 800);
  if (tone.empty()) GTEST_SKIP() << "no Vorbis encoder in this build";
  std::string error;
  // Shows that chaining itself is accepted, so the refusal below comes from the damage.
  ASSERT_FALSE(Decoded(tone + tone, error).empty()) << "an undamaged chain decodes: " << error;
  EXPECT_EQ(AudioClip::Decode("clip", Bytes(ChainWithDamagedSecondLink(tone, tone)), error), nullptr);
  EXPECT_EQ(error, "the Ogg Vorbis stream does not decode");
}
