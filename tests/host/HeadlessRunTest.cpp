/*
 * Runs the host without a window on the fixture content and checks what it leaves on disk: a last
 * screenshot, and frames captured at an interval. Each run gets its own temporary home, so no
 * state passes between tests. The last test covers the parsing of a screen size from text.
 */
#include "host/HeadlessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/Texture2D.h"
#include "tests/support/TempDir.h"

namespace {

// Without VESTAN_SOURCE_DIR the path is relative, so the tests must then be started from the
// source root.
std::filesystem::path Shipped() {
  const char* source = std::getenv("VESTAN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "host" / "fixtures" / "shipped";
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HeadlessRun, TheScreenshotIsAPictureOfTheScreenSizeShowingTheScene) {
  Testing::TempDir dir;
  Host::RunOptions run;
  run.shipped = Shipped();
  run.home = dir.path() / "home";
  run.frames = 3;
  run.width = 36;
  run.height = 64;
  run.screenshot = dir.path() / "last.png";
  ASSERT_EQ(Host::RunHeadless(run), 0);
  std::string error;
  auto picture = Engine::Texture2D::Decode("last", ReadAll(run.screenshot), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width(), 36);
  EXPECT_EQ(picture->height(), 64);
  // The camera's background at a corner, the panel in the middle.
  Engine::Color corner = picture->GetPixel(1, 1), middle = picture->GetPixel(8, 32);
  EXPECT_NEAR(corner.b, 0.4f, 0.02f);
  EXPECT_NEAR(middle.r, 0.9f, 0.02f);
}

TEST(HeadlessRun, CapturesAreNumberedFramesAtTheirInterval) {
  Testing::TempDir dir;
  Host::RunOptions run;
  run.shipped = Shipped();
  run.home = dir.path() / "home";
  run.frames = 10;
  run.framesPerSecond = 10;  // one second of frame time
  run.width = 8;
  run.height = 8;
  run.captureFolder = dir.path() / "frames";
  run.captureEvery = 0.25;
  ASSERT_EQ(Host::RunHeadless(run), 0);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(run.captureFolder)) names.push_back(e.path().filename().string());
  // A directory is listed in no set order. The numbers are padded with zeros, so sorting by text
  // sorts by frame.
  std::sort(names.begin(), names.end());
  // Frame times 0.1, 0.3, 0.5, 0.8 and 1.0 are the first at or past each quarter second.
  EXPECT_EQ(names, (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png",
                                             "frame-00005.png"}));
}

TEST(HeadlessRun, SizesAreReadAsWidthByHeight) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  };
  // Either case of the x is accepted. A zero, negative or absent side, a third part and a side of
  // 99999 are refused, and for those the test does not look at w and h.
  const Case cases[] = {{"720x1280", true, 720, 1280}, {"16X9", true, 16, 9},   {"0x10", false, 0, 0},
                        {"x10", false, 0, 0},          {"10x", false, 0, 0},    {"10x10x10", false, 0, 0},
                        {"-5x10", false, 0, 0},        {"99999x1", false, 0, 0}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(Host::ParseSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
    }
  }
}

}  // namespace
