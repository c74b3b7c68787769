/*
 * Runs the UTF-8 decoder over a table of well-formed and malformed byte strings and compares the
 * whole result.
 */
#include <gtest/gtest.h>

#include "engine/text/Utf8.h"

using namespace Engine;

namespace {

TEST(Utf8, WellFormedTextDecodesAndEveryBadByteBecomesOneReplacement) {
  constexpr uint32_t R = Utf8::kReplacement;
  struct Case {
    std::string bytes;
    // Decoding resumes right after a bad byte, so a broken sequence does not swallow what follows:
    // C3 then z gives a replacement and z.
    std::vector<uint32_t> codePoints;
  } cases[] = {
      {"", {}},
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE4\xB8\xAD", {0x4E2D}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"\x80z", {R, 'z'}},
      {"\xC3z", {R, 'z'}},
      {"\xE4\xB8", {R, R}},
      {"\xC0\x80", {R, R}},
      {"\xE0\x80\x80", {R, R, R}},
      {"\xED\xA0\x80", {R, R, R}},
      {"\xF4\x90\x80\x80", {R, R, R, R}},
      {"\xF5\xFF", {R, R}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8::Decode(c.bytes), c.codePoints) << testing::PrintToString(c.bytes);
}

}  // namespace
