#include "shell/core/DescriptionFileCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vestan::Core::DescriptionFileCodec;
using Vestan::Core::DescriptionFileError;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

struct KnownCase {
  const char* name;
  std::vector<uint8_t> fileKey;
  std::string text;
  std::vector<uint8_t> expected;
};

// Bytes worked out by hand with the master key "ABCD" (41 42 43 44).
TEST(DescriptionFileCodec, EncodesKnownBytesAndDecodesThemBack) {
  // The length byte is stored plain. In the last case 01 is the length, FF^41 = BE is the key, and
  // nothing follows because there is no text.
  const std::vector<KnownCase> cases = {
      // The text is longer than the key, so the key repeats: 7B^01 22^02 61^03 22^01 3A^02 31^03 7D^01.
      {"three-byte key", Bytes({0x01, 0x02, 0x03}), R"({"a":1})",
       Bytes({0x03, 0x40, 0x40, 0x40, 0x7A, 0x20, 0x62, 0x23, 0x38, 0x32, 0x7C})},
      // The key is longer than the master key, so the master key repeats: 50^41.
      {"five-byte key", Bytes({0x10, 0x20, 0x30, 0x40, 0x50}), "{}",
       Bytes({0x05, 0x51, 0x62, 0x73, 0x04, 0x11, 0x6B, 0x5D})},
      {"no text", Bytes({0xFF}), "", Bytes({0x01, 0xBE})},
  };
  DescriptionFileCodec codec("ABCD");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = codec.Encode(c.fileKey, c.text);
    EXPECT_EQ(encoded, c.expected);
    auto decoded = codec.Decode(encoded, "base.pack.des");
    EXPECT_EQ(decoded.key, c.fileKey);
    EXPECT_EQ(decoded.text, c.text);
  }
}

TEST(DescriptionFileCodec, RoundTripsTheLongestKeyAndUtf8Text) {
  std::vector<uint8_t> key(255);
  // Multiplying by the odd number 7 gives 255 different byte values, so a shifted or repeated key
  // byte would be noticed. The cast wraps: i = 37 gives 262, stored as 6.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 3);
  std::string text = R"({"items":[{"key":"app/configs/länder","off":0,"len":12}]})";
  DescriptionFileCodec codec("Zz9!");
  auto decoded = codec.Decode(codec.Encode(key, text), "x.des");
  EXPECT_EQ(decoded.key, key);
  EXPECT_EQ(decoded.text, text);
}

TEST(DescriptionFileCodec, ADifferentMasterKeyGivesADifferentFileKey) {
  auto key = Bytes({1, 2, 3, 4});
  auto encoded = DescriptionFileCodec("ABCD").Encode(key, "{}");
  // The two master keys differ in their last byte, so the file key's fourth byte comes out as
  // 04^44^45 = 05 instead of 04. Decode raises no error for this; it simply returns another key.
  EXPECT_NE(DescriptionFileCodec("ABCE").Decode(encoded, "x.des").key, key);
}

TEST(DescriptionFileCodec, RefusesKeysThatCannotBeUsed) {
  struct Case {
    std::string key;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"", "exactly 4"},
      {"abc", "exactly 4"},
      {"abcde", "exactly 4"},
      {"\xC3\xA9"
       "ab",
       "ASCII"},
      {"ab\tc", "ASCII"},
      {std::string("ab\0c", 4), "ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    try {
      DescriptionFileCodec codec(c.key);
      ADD_FAILURE() << "key accepted";
    } catch (const DescriptionFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  DescriptionFileCodec codec("ABCD");
  EXPECT_THROW(codec.Encode({}, "{}"), DescriptionFileError);
  EXPECT_THROW(codec.Encode(std::vector<uint8_t>(256, 1), "{}"), DescriptionFileError);
}

TEST(DescriptionFileCodec, TheBuildKeyIsTheDefault) {
  // The value depends on the build, so the test checks that it obeys the key rules and not what it
  // is.
  EXPECT_NO_THROW(DescriptionFileCodec::CheckMasterKey(DescriptionFileCodec::BuildMasterKey()));
  EXPECT_EQ(DescriptionFileCodec().masterKey(), DescriptionFileCodec::BuildMasterKey());
}

TEST(DescriptionFileCodec, DecodeNamesTheFileOfABrokenDescription) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"shorter than its key", Bytes({0x03, 0x40, 0x40}), "truncated"},
      {"key of length 0", Bytes({0x00, 0x7B, 0x7D}), "length 0"},
  };
  DescriptionFileCodec codec("ABCD");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The name is used for the message alone; the bytes are what gets decoded.
      codec.Decode(c.bytes, "packs/base.pack.des");
      ADD_FAILURE() << "decoded";
    } catch (const DescriptionFileError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("packs/base.pack.des"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
  // Exactly the key and no text is a valid, empty description.
  EXPECT_EQ(codec.Decode(Bytes({0x01, 0x41}), "x.des").text, "");
}

TEST(DescriptionFileCodec, InvalidUtf8BecomesTheReplacementCharacter) {
  struct Case {
    std::string raw;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"{\xFF}", "{" + r + "}"},
      {"{\xE2\x82", "{" + r},                     // cut short at the end
      {"{\xC0\xAF}", "{" + r + r + "}"},          // overlong form
      {"{\xED\xA0\x80}", "{" + r + r + r + "}"},  // surrogate
      {"{\xE2\x82\xAC}", "{\xE2\x82\xAC}"},       // valid euro sign kept
  };
  DescriptionFileCodec codec("ABCD");
  auto key = Bytes({9, 8, 7});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(codec.Decode(codec.Encode(key, c.raw), "x.des").text, c.expected);
  }
}

}  // namespace
