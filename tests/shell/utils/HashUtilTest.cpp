/*
 * Checks MD5 digests of bytes, optional text and files against well-known values and against each
 * other. The byte overload is pinned to literal digests first; the text and file variants are then
 * compared with it.
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "shell/utils/HashUtil.h"
#include "tests/support/TempDir.h"

using Vestan::Utils::HashUtil;

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(HashUtil, MD5OfBytesAndTextAsLowerCaseHex) {
  struct Case {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HashUtil::MD5Hash(Bytes(c.input)), c.digest) << c.input;
    // Empty text is left out because it has a rule of its own: it gives "" back, while empty bytes
    // give the regular digest of no input.
    if (!c.input.empty()) {
      EXPECT_EQ(HashUtil::MD5Hash(std::optional<std::string>(c.input)), c.digest);
    }
  }
  EXPECT_EQ(HashUtil::MD5Hash(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(HashUtil::MD5Hash(std::optional<std::string>("")), "");
  std::string utf8 = "\xe4\xb8\xad\xe6\x96\x87";
  EXPECT_EQ(HashUtil::MD5Hash(std::optional<std::string>(utf8)), HashUtil::MD5Hash(Bytes(utf8)));
  // The explicit length keeps the leading zero byte, so a hash that stopped at a terminator would
  // differ.
  std::string binary("\0\xff", 2);
  EXPECT_EQ(HashUtil::MD5Hash(std::optional<std::string>(binary)), HashUtil::MD5Hash(Bytes(binary)));
}

TEST(HashUtil, FileDigestMatchesTheDigestOfItsBytes) {
  Testing::TempDir dir;
  // Longer than one read, and not a whole number of reads.
  std::string content((3u << 20) + 5, '\0');
  // The cast keeps the low eight bits: i = 100 gives 13100 >> 3 = 1637, stored as 101.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 3);
  auto file = dir.Write("big.pack", content);
  EXPECT_EQ(HashUtil::MD5HashOfFile(file), HashUtil::MD5Hash(Bytes(content)));
  // An empty file follows the rule for bytes, not the one for empty text.
  EXPECT_EQ(HashUtil::MD5HashOfFile(dir.Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
  try {
    HashUtil::MD5HashOfFile(dir / "missing.pack");
    ADD_FAILURE() << "no error";
  } catch (const Engine::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.pack"), std::string::npos) << e.what();
  }
}
