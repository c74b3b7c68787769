#include <gtest/gtest.h>

#include "engine/bridge/JavaText.h"

using namespace Engine;

namespace {

TEST(JavaText, RoundTripsEveryPlaneAndEmbeddedZeros) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
      {"\xF0\x9F\x8E\xAE", u"\U0001F3AE"},  // outside the basic plane: a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JavaText::ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(JavaText::ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(JavaText, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},        // not a lead byte
      {"\xC3", u"\uFFFD"},  // cut short at the end
      {"\xE4\xB8"
       "x",
       u"\uFFFD\uFFFDx"},                                 // cut short before another character
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form of '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(JavaText::ToUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);

  // Lone halves of a surrogate pair.
  EXPECT_EQ(JavaText::ToUtf8(std::u16string{u'a', char16_t(0xD83C)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(JavaText::ToUtf8(std::u16string{char16_t(0xDF6E), u'b'}),
            "\xEF\xBF\xBD"
            "b");
}

}  // namespace
