/*
 * Pins down two different escaping styles and the test for a scheme. Form-style escaping writes a
 * space as a plus and hex digits in lower case, while file addresses use %20 and upper case. The
 * expected strings are exact, so a change of case alone fails.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/net/Url.h"

using Engine::Url;

TEST(Url, EscapeFollowsTheAddressTextRules) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Pixel 7 Pro", "Pixel+7+Pro"},
      {"SM-G991B_x.y~z*(1)", "SM-G991B_x.y~z*(1)"},
      {"@&;:<>=?'/\\!#%+$,{}|^[]`\"", "%40%26%3b%3a%3c%3e%3d%3f%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60%22"},
      {"a\tb\x7f", "a%09b%7f"},
      {"\xe5\x8d\x8e\xe4\xb8\xba Mate", "%e5%8d%8e%e4%b8%ba+Mate"},
      {std::string("nul\0x", 5), "nul%00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Url::Escape(c.in), c.out) << c.in;
}

TEST(Url, RecognisesAddressesAndTurnsPathsIntoFileAddresses) {
  EXPECT_TRUE(Url::HasScheme("http://x"));
  EXPECT_TRUE(Url::HasScheme("file:///tmp/a"));
  EXPECT_TRUE(Url::HasScheme("svn+ssh://x"));
  EXPECT_FALSE(Url::HasScheme("/tmp/http://x"));
  EXPECT_FALSE(Url::HasScheme("://x"));
  EXPECT_FALSE(Url::HasScheme("relative/path"));
  EXPECT_FALSE(Url::HasScheme("1http://x"));

  // Left raw, # and ? would start a fragment and a query, cutting the path short.
  EXPECT_EQ(Url::FromPath("/tmp/a b/c#1%?.txt"), "file:///tmp/a%20b/c%231%25%3F.txt");
  EXPECT_EQ(Url::FromPath("/tmp/x/../y/./z"), "file:///tmp/y/z");
  EXPECT_EQ(Url::FromPath("/t/\xc3\xa9"), "file:///t/%C3%A9");
  auto cwd = std::filesystem::current_path().string();
  // Relative paths are resolved against the current folder.
  EXPECT_EQ(Url::FromPath("rel.txt"), Url::FromPath(cwd + "/rel.txt"));

  EXPECT_EQ(Url::FromPathOrAddress("https://h/p?q=1"), "https://h/p?q=1");
  EXPECT_EQ(Url::FromPathOrAddress("/tmp/a"), "file:///tmp/a");
  EXPECT_EQ(Url::FromPathOrAddress(""), "");
}
