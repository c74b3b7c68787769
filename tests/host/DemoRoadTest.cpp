#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "host/DemoRoad.h"
#include "host/FrameCapture.h"
#include "tests/support/TempDir.h"

namespace {

Host::DemoRoad::Options Demo(const Testing::TempDir& dir) {
  Host::DemoRoad::Options options;
  options.content = VESTAN_DEMO_DIR "/out";
  options.key = VESTAN_DEMO_DIR "/keys/demo.pem";
  options.out = dir / "pictures";
  options.home = dir / "home";
  return options;
}

std::unique_ptr<Engine::Texture2D> Picture(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto picture = std::make_unique<Engine::Texture2D>(0, 0, Engine::TextureFormat::RGBA32);
  EXPECT_TRUE(picture->LoadImage(bytes)) << png;
  return picture;
}

// Pixels of a picture near a colour: the clip's cyan and magenta bars and the cube's green
// appear nowhere else in the demo.
int PixelsNear(const std::filesystem::path& png, Engine::Color colour) {
  auto picture = Picture(png);
  int near = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x) {
      Engine::Color c = picture->GetPixel(x, y);
      if (std::abs(c.r - colour.r) + std::abs(c.g - colour.g) + std::abs(c.b - colour.b) < 0.25f) ++near;
    }
  return near;
}

// How sharp the picture's left strip (beside the popup) is: the sum of its steps between
// neighbouring pixels.
float Sharpness(const std::filesystem::path& png) {
  auto picture = Picture(png);
  float sum = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x + 1 < 64 && x + 1 < picture->width(); ++x) {
      Engine::Color a = picture->GetPixel(x, y), b = picture->GetPixel(x + 1, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  return sum;
}

std::string Steps(const Host::DemoRoad::Summary& s) { return Host::DemoRoad::Describe(s, "pictures"); }

// The bundled demo from a fresh home: the update downloads from the demo's own server, the game
// boots and every step of the tour is seen to happen and drawn (a picture that is not blank). A second start on the
// same home downloads nothing and still shows the update's text.
TEST(DemoRoad, UpdatesBootsAndTakesTheTourThenStartsAgainWithoutDownloading) {
  Engine::ScopedLogCapture log;
  Testing::TempDir dir;

  Host::DemoRoad::Summary first = Host::DemoRoad(Demo(dir)).Run();
  ASSERT_TRUE(first.Ok()) << Steps(first) << log->All();
  EXPECT_EQ(first.shippedVersion, "1.0.0");
  EXPECT_EQ(first.version, "1.0.1");
  EXPECT_EQ(first.packFiles, 2);  // the update pack and its description
  EXPECT_GT(first.packBytes, 0);
  EXPECT_NE(first.motd.find("1.0.1"), std::string::npos) << first.motd;
  std::vector<std::string> names;
  for (const auto& step : first.steps) names.push_back(step.name);
  EXPECT_EQ(names, (std::vector<std::string>{"boot", "scroll", "language", "popup", "music", "play", "screenshot"}));
  EXPECT_NE(first.steps[0].detail.find("progress \"Downloading"), std::string::npos) << first.steps[0].detail;
  EXPECT_NE(first.steps[0].detail.find("News from the demo server"), std::string::npos) << first.steps[0].detail;
  for (const auto& step : first.steps) {
    ASSERT_FALSE(step.picture.empty()) << step.name;
    EXPECT_EQ(step.picture.parent_path(), dir / "pictures") << step.name;
    EXPECT_GE(Host::FrameCapture::DistinctColours(step.picture), 8) << step.picture;
  }
  // The popup blurs the main view behind it (the same view, unblurred, in the language
  // step's picture) and its render window shows the cube.
  const auto& language = first.steps[2].picture;
  const auto& popup = first.steps[3].picture;
  EXPECT_LT(Sharpness(popup), 0.6f * Sharpness(language));
  const Engine::Color cubeGreen{60 / 255.0f, 220 / 255.0f, 160 / 255.0f, 1};
  EXPECT_GT(PixelsNear(popup, cubeGreen), 500) << popup;
  EXPECT_LT(PixelsNear(language, cubeGreen), 10) << language;
  EXPECT_NE(first.steps[3].detail.find("window on cube"), std::string::npos) << first.steps[3].detail;
  // The clip plays in the game's screen: its bars are drawn, and the button stopped it.
  const Engine::Color cyan{0, 1, 1, 1}, magenta{1, 0, 1, 1};
  EXPECT_GT(PixelsNear(first.steps[5].picture, cyan), 1000) << first.steps[5].picture;
  EXPECT_GT(PixelsNear(first.steps[5].picture, magenta), 1000) << first.steps[5].picture;
  EXPECT_LT(PixelsNear(first.steps[4].picture, cyan), 10) << first.steps[4].picture;
  EXPECT_NE(first.steps[5].detail.find("stopped"), std::string::npos) << first.steps[5].detail;
  // The game's own screenshot, where the native side said it would go.
  EXPECT_GE(Host::FrameCapture::DistinctColours(dir / "pictures/shot-1.png"), 8);

  Host::DemoRoad::Summary second = Host::DemoRoad(Demo(dir)).Run();
  ASSERT_TRUE(second.Ok()) << Steps(second) << log->All();
  EXPECT_EQ(second.packFiles, 0);
  EXPECT_EQ(second.packBytes, 0);
  EXPECT_EQ(second.version, "1.0.1");
  EXPECT_EQ(second.motd, first.motd);
}

}  // namespace
