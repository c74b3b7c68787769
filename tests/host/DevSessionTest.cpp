/*
 * Runs a live edit session against a copy of a small game and watches the screen while the game's
 * files change under it. The first test holds a list of steps, and the session's per-frame
 * callback waits for the current step's picture, makes that step's edit and moves on, so each
 * reload is seen before the next begins. Returning false from the callback ends the run, after
 * which the session's reports and the log are compared with the edits made. The second test checks
 * how single paths are sorted by the reload they need.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "host/DevSession.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::Color;

const char* kScript = "Assets/App/Configs/script/TavroProject.dll.bytes";
const char* kPicture = "Assets/App/Arts/Picture.png";

std::string SolidPng(Color colour) {
  Engine::Texture2D picture(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) picture.SetPixel(x, y, colour);
  auto png = picture.EncodeToPNG();
  return std::string(png.begin(), png.end());
}

// Compares colours within 0.05 per channel, about 12 of 255 levels, and leaves alpha out.
bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
}

// The fixture game: the left half shows the script's swatch colour, the right half the picture.
struct Screen {
  Color swatch, picture;
  // Takes a fresh capture at each call. The run's screen is 72 wide, so x = 18 and x = 54 are the
  // middles of the left and right halves.
  static Screen Now() {
    auto frame = Engine::Graphics::CaptureScreen();
    return {frame->GetPixel(18, 40), frame->GetPixel(54, 40)};
  }
};

// One step of an edit session: wait for what the screen (or the session) must show, then edit.
struct Step {
  const char* waitingFor;
  std::function<bool(const Host::DevSession&)> shown;
  std::function<void()> edit;
};

TEST(DevSession, ReloadsTheScriptAndThePictureAndShowsErrorsUntilTheFix) {
  Engine::ScopedLogCapture log;
  Testing::TempDir dir;
  fs::copy(Testing::SourceDir() / "host" / "fixtures" / "dev-content", dir / "content", fs::copy_options::recursive);
  const std::string script = Testing::ReadFile(dir / "content" / kScript);
  // Starts from the script as first read, so edits do not pile up. The text replaced is nine
  // characters long; if the fixture's script lost it, find would give npos and replace would
  // throw.
  auto withSwatch = [&](const std::string& colour) {
    std::string text = script;
    text.replace(text.find("{1, 0, 0}"), 9, colour);
    return text;
  };
  auto save = [&](const std::string& rel, const std::string& bytes) {
    // As an editor saves: a temporary file renamed over the old one.
    fs::path file = dir / "content" / rel;
    // The temporary file sits in the same folder as its target, so the rename stays on one file
    // system and swaps the whole file at once. The session also sees this dot file come and go.
    fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".swp");
    Testing::WriteFile(temporary, bytes);
    fs::rename(temporary, file);
  };
  const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), yellow(1, 1, 0, 1);
  auto screenIs = [](Color swatch, Color picture) {
    return [=](const Host::DevSession&) {
      Screen now = Screen::Now();
      return Near(now.swatch, swatch) && Near(now.picture, picture);
    };
  };

  // Each edit makes the picture that the following step waits for, so the order matters. The stray
  // bracket in the third script is there to break it, and the last step has no edit.
  std::vector<Step> steps = {
      {"the first start", screenIs(red, blue), [&] { save(kScript, withSwatch("{0, 1, 0}")); }},
      {"the new script", screenIs(green, blue), [&] { save(kPicture, SolidPng(yellow)); }},
      {"the new picture", screenIs(green, yellow),
       [&] { save(kScript, withSwatch("{0, 0, 1})")); }},
      {"the error on screen",
       [&](const Host::DevSession& session) {
         // Both old colours must be gone, which shows the message is drawn over the game rather
         // than just stored.
         Screen now = Screen::Now();
         return session.OverlayMessage().find("script/TavroProject.dll:4:") != std::string::npos &&
                !Near(now.swatch, green) && !Near(now.picture, yellow);
       },
       [&] { save(kScript, withSwatch("{0, 0, 1}")); }},
      {"the fixed script", [&](const Host::DevSession& session) {
         return session.OverlayMessage().empty() && screenIs(blue, yellow)(session);
       },
       {}},
  };

  Host::DevOptions options;
  options.content = dir / "content";
  options.cache = dir / "cache";
  options.run.home = dir / "home";
  options.run.scene = "Game";
  options.run.frames = 0;
  options.run.width = 72;
  options.run.height = 128;
  options.paced = false;
  size_t step = 0;
  auto stepStarted = std::chrono::steady_clock::now();
  std::string timedOut;
  // The callback reads this pointer on each frame, so it must be set after the session is built
  // and before Run.
  Host::DevSession* session = nullptr;
  options.afterFrame = [&](int) {
    if (step == steps.size()) return false;
    if (steps[step].shown(*session)) {
      if (steps[step].edit) steps[step].edit();
      ++step;
      // Each step gets its own 60 seconds, counted from the edit before it.
      stepStarted = std::chrono::steady_clock::now();
      return step < steps.size();
    }
    // A generous bound, for a loaded machine: the reload itself takes a few frames.
    if (std::chrono::steady_clock::now() - stepStarted > std::chrono::seconds(60)) {
      timedOut = steps[step].waitingFor;
      return false;
    }
    return true;
  };
  Host::DevSession dev(options);
  session = &dev;
  ASSERT_EQ(dev.Run(), 0) << log->All();
  ASSERT_EQ(step, steps.size()) << "never saw " << timedOut << "\n" << log->All();

  const auto& reports = dev.reports();
  // Four edits give four reports; the first start gives none.
  ASSERT_EQ(reports.size(), 4u) << log->All();
  EXPECT_NE(reports[0].find("script changed (Assets/App/Configs/script/TavroProject.dll.bytes): packed script.pack "
                            "(kept 1 of 2); on screen"),
            std::string::npos)
      << reports[0];
  EXPECT_NE(reports[1].find("content changed (Assets/App/Arts/Picture.png): packed arts.pack (kept 1 of 2); on screen"),
            std::string::npos)
      << reports[1];
  EXPECT_NE(reports[2].find("errors on screen"), std::string::npos) << reports[2];
  // The count of view starts lives in the script: through OnReload it outlives three new
  // scripts, one of which never started.
  EXPECT_TRUE(log->Contains("dev: view started 4 times")) << log->All();
}

TEST(DevSession, SortsChangesByWhatTheyReload) {
  using Change = Host::DevSession::Change;
  // The whole script folder counts as script whatever the extension, as do pack.json and the
  // content root itself, while a file outside the known folders reloads nothing.
  const std::pair<const char*, Change> cases[] = {
      {"Assets/App/Configs/script/TavroProject.dll.bytes", Change::Script},
      {"Assets/App/Configs/script/TavroProject.lua", Change::Script},
      {"pack.json", Change::Script},
      {".", Change::Script},
      {"Assets/App/Arts/Picture.png", Change::Scene},
      {"Assets/App/Prefabs/ui/main.prefab", Change::Scene},
      {"Shipped/scenes/Game.json", Change::Scene},
      {"notes.md", Change::None},
  };
  for (const auto& [path, change] : cases) EXPECT_EQ(Host::DevSession::Classify(path), change) << path;
}

}  // namespace
