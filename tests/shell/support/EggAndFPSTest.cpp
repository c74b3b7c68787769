/*
 * Checks the click counter that puts a stamp on the canvas, the frame-rate counter and their
 * script bindings. Time advances by a fixed step per frame, so click gaps and measuring intervals
 * can be worked out in frames. Taps go through the simulated finger to the logo, and stamps are
 * looked up among the canvas's direct children. The last test drives the classes from Lua and
 * reads the results back through globals.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/input/InputSimulator.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/types/EngineTypes.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "shell/app/Register.h"
#include "shell/app/RenderBindings.h"
#include "shell/support/CaptureBindings.h"
#include "shell/support/CaptureTypes.h"
#include "shell/support/Egg.h"
#include "shell/support/FPS.h"
#include "shell/support/Stamp.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Vestan::Support::Egg;
using Vestan::Support::FPS;

namespace {

using Bytes = std::array<int, 3>;

Bytes At(const Texture2D& t, int x, int y) {
  Color c = t.GetPixel(x, y);
  return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b)};
}

class EggTest : public Testing::UITest {
 protected:
  // A logo with an egg under a panel of the canvas: the canvas is its topmost ancestor.
  Egg* Logo() {
    SceneObject* panel = Place("Panel", {0, 0, 1080, 1920});
    return Box("Logo", {100, 100, 200, 200}, panel->GetTransform())->AddComponent<Egg>();
  }
  static void Taps(int count) {
    for (int i = 0; i < count; ++i) InputSimulator::Finger().Tap({150, 150});
  }
  std::vector<SceneObject*> Eggs() const {
    std::vector<SceneObject*> out;
    for (const auto& child : CanvasRect()->Children())
      if (child->GetName() == "egg") out.push_back(child.get());
    return out;
  }
};

TEST_F(EggTest, AQuickSeriesOfClicksPutsTheStampOnTheTopmostAncestor) {
  Logo();
  World::Current().Step();
  ScopedLogCapture log;
  Taps(7);  // two frames a tap, 1/60 s each: well inside 0.2 s
  ASSERT_EQ(Eggs().size(), 1u);
  EXPECT_TRUE(log->Contains(LogLevel::Info, "bingo!"));
  SceneObject* egg = Eggs()[0];
  auto* rect = static_cast<UIRect*>(egg->GetTransform());
  EXPECT_EQ(rect->GetSizeDelta(), Vector2(128, 128));
  EXPECT_EQ(rect->GetLocalPosition(), Vector3(0, 0, 0));
  auto* image = egg->GetComponent<RawImage>();
  ASSERT_NE(image, nullptr);
  auto texture = std::dynamic_pointer_cast<Texture2D>(image->GetTexture());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 128);
  EXPECT_EQ(texture->height(), 128);
  EXPECT_EQ(texture->format(), TextureFormat::RGB24);
  EXPECT_EQ(At(*texture, 0, 0), (Bytes{250, 244, 228})) << "paper in the corner";
  EXPECT_EQ(At(*texture, 64, 64 + 57), (Bytes{196, 32, 40})) << "the ring";
}

// Six gaps in a row, none longer than the interval, make one stamp, and the click that completes a
// series also opens the next. Thirteen clicks have 12 gaps and give 2 stamps, fourteen have 13 and
// still give 2, six have 5 and give none. The steps 0.125 and 0.1875 are exact in binary, so the
// gap is exactly 0.25 s, which still counts, or 0.375 s, which does not.
TEST_F(EggTest, ClickSeriesCountByTheirGaps) {
  struct Case {
    const char* what;
    double step;  // seconds a frame; a tap takes two
    float interval;
    std::vector<int> bursts;  // taps, with a pause of a second between bursts
    size_t eggs;
  } cases[] = {
      {"seven quick clicks", 1.0 / 60, 0.2f, {7}, 1},
      {"six quick clicks", 1.0 / 60, 0.2f, {6}, 0},
      {"six, a pause, one more", 1.0 / 60, 0.2f, {6, 1}, 0},
      {"thirteen quick clicks", 1.0 / 60, 0.2f, {13}, 2},
      {"fourteen quick clicks", 1.0 / 60, 0.2f, {14}, 2},
      {"gaps of exactly the interval", 0.125, 0.25f, {7}, 1},
      {"gaps longer than the interval", 0.1875, 0.25f, {20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::Current().SetClock(std::make_unique<ManualClock>(c.step));
    // The stamps hang on the canvas and not on the logo, so they outlast the case that made them.
    // Eggs returns a list of its own, so destroying while looping does not disturb the loop.
    for (SceneObject* egg : Eggs()) World::Current().DestroyImmediate(egg);
    Egg* logo = Logo();
    logo->requestInterval = c.interval;
    // More than a second passes: 61 frames of 1/60 s, or 9 of 0.125 s. That is longer than either
    // interval and ends a series; before the first burst it lets the new component start.
    World::Current().Run(int(1.0 / c.step) + 1);
    for (int taps : c.bursts) {
      Taps(taps);
      World::Current().Run(int(1.0 / c.step) + 1);
    }
    EXPECT_EQ(Eggs().size(), c.eggs);
    World::Current().DestroyImmediate(logo->GetSceneObject()->GetTransform()->GetParent()->GetSceneObject());
  }
}

class FPSTest : public Testing::UITest {
 protected:
  // The label starts inactive with a known text, so a test can tell activating it from writing to
  // it. The counter sits on an object of its own and keeps running while the label is off.
  FPS* Counter() {
    SceneObject* label = Place("Label", {0, 0, 200, 50});
    text = label->AddComponent<Text>();
    text->SetText("idle");
    label->SetActive(false);
    auto* fps = SceneObject::Create("Counter")->AddComponent<FPS>();
    fps->text = text;
    return fps;
  }
  Text* text = nullptr;
};

TEST_F(FPSTest, TheRateIsMeasuredOverIntervalsAndShownOnceThereIsAFormat) {
  auto owned = std::make_unique<ManualClock>(1.0 / 60);
  ManualClock* clock = owned.get();
  World::Current().SetClock(std::move(owned));
  FPS* fps = Counter();
  // Frame k begins at k / 60 s; the first interval closes at frame 31, the first past 0.5 s.
  World::Current().Run(32);
  // Frames 0 to 31 make 32 frames in 31/60 s, about 61.9: the first frame counts although no time
  // has passed by then.
  EXPECT_NEAR(fps->GetFPS(), 32 / (31 / 60.0), 0.01) << "the average since start, without a format";
  EXPECT_EQ(text->GetText(), "idle");
  EXPECT_FALSE(text->GetSceneObject()->IsActive());

  fps->SetDebugTextFormat("FPS {0}");
  EXPECT_TRUE(text->GetSceneObject()->IsActive());
  // The next interval runs from frame 31 to frame 62, since 30 frames give just 0.5 s and the 31st
  // goes past it: 31 / (31/60) = 60.
  World::Current().Run(31);
  EXPECT_EQ(text->GetText(), "FPS 60.00");
  struct Case {
    double step;
    const char* shown;
  } cases[] = {{1.0 / 30, "FPS 30.00"}, {1.0 / 24, "FPS 24.00"}, {1.0 / 7, "FPS 7.00"}};
  for (const Case& c : cases) {
    clock->SetStep(c.step);
    // For a step of 1/7 s this is 2 x 5 = 10 frames, while an interval closes after 4 of them (4/7
    // s), so the mixed interval and a whole one both fit.
    World::Current().Run(2 * static_cast<int>(0.5 / c.step + 2));  // a mixed interval, then a whole one
    EXPECT_EQ(text->GetText(), c.shown);
    EXPECT_NEAR(fps->GetFPS(), 1.0 / c.step, 0.01);
  }

  fps->SetDebugTextFormat(std::nullopt);
  clock->SetStep(1.0 / 120);
  World::Current().Run(200);
  EXPECT_EQ(text->GetText(), "FPS 7.00") << "no format: the display is left as it is";
  EXPECT_NEAR(fps->GetFPS(), 120, 0.01) << "still measured";
}

TEST(CaptureBindings, TheScriptScalesTexturesLoadsTheStampAndFormatsTheCounter) {
  RegisterEngineTypes();
  Vestan::Support::RegisterCaptureTypes();
  ScriptDomain domain;
  App::Register::Base(domain);
  App::RenderBindings::Install(domain);
  Vestan::Support::CaptureBindings::Install(domain);
  // Names assigned without local become globals of the domain, which the probes below read. No
  // frame runs in between, so GetFPS still gives 0.
  domain.Run(R"(
    local stamp = Vestan.Core.Stamp.Load()
    local half = Vestan.Utils.TextureUtil.ScaleTexture(stamp, 64, 32)
    size = half.width .. 'x' .. half.height
    none = Vestan.Utils.TextureUtil.ScaleTexture(nil, 4, 4) == nil
    local counter = Engine.SceneObject('Counter'):AddComponent('FPS')
    counter.interval = 0.25
    counter:SetDebugTextFormat('{0} fps')
    interval = counter.interval
    fps = counter:GetFPS()
    local egg = Engine.SceneObject('Logo'):AddComponent('Egg')
    egg.requestClick = 3
    clicks = egg.requestClick
    local shot = Engine.SceneObject('Shot'):AddComponent('Screenshot')
    noCameras = shot:GetTexture() == nil and shot:GetSprite() == nil
  )",
             "capture");
  EXPECT_EQ(domain.Run("return size", "probe").As<std::string>(), "64x32");
  EXPECT_TRUE(domain.Run("return none", "probe").As<bool>());
  EXPECT_FLOAT_EQ(domain.Run("return interval", "probe").As<float>(), 0.25f);
  EXPECT_EQ(domain.Run("return fps", "probe").As<float>(), 0.0f);
  EXPECT_EQ(domain.Run("return clicks", "probe").As<int>(), 3);
  EXPECT_TRUE(domain.Run("return noCameras", "probe").As<bool>()) << "no cameras: no capture";
}

}  // namespace
