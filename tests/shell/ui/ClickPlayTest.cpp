#include <gtest/gtest.h>

#include <memory>

#include "engine/input/InputSimulator.h"
#include "engine/scene/World.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "shell/ui/ClickPlay.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Vestan::UI::ClickPlay;

namespace {

class ClickPlayTest : public Testing::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // 1/64 s frames: the half-second effect lasts exactly 32 frames.
    World::Current().SetClock(std::make_unique<ManualClock>(1.0 / 64));
    // A layer covering the screen from its lower-left corner, so its local points are screen pixels.
    layer = Place("Effects", {0, 0, 1080, 1920});
    SceneObject* effectObject = UIRect::CreateObject("Effect", layer->GetTransform());
    effect = static_cast<UIRect*>(effectObject->GetTransform());
    skeleton = effectObject->AddComponent<SkeletonGraphic>();
    skeleton->skeletonDataAsset =
        std::make_shared<SkeletonData>("tap", std::vector<SkeletonData::Animation>{{"burst", 0.5f}, {"idle", 1}});
    skeleton->startingAnimation = "burst";
    effectObject->SetActive(false);
    play = layer->AddComponent<ClickPlay>();
    play->target = effect;
    play->skeleton = skeleton;
  }

  bool Shown() const { return effect->GetSceneObject()->IsActive(); }
  Vector2 EffectAt() const { return effect->GetLocalPosition().xy(); }

  SceneObject* layer = nullptr;
  UIRect* effect = nullptr;
  SkeletonGraphic* skeleton = nullptr;
  ClickPlay* play = nullptr;
};

TEST_F(ClickPlayTest, AOneFingerTapShowsTheEffectThereUntilTheAnimationEnds) {
  InputSimulator::Finger().Tap({300, 400});
  EXPECT_TRUE(Shown());
  EXPECT_EQ(EffectAt(), (Vector2{300, 400}));
  auto entry = skeleton->GetAnimationState().GetCurrent(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->animationName, "burst");
  EXPECT_FALSE(entry->loop);
  EXPECT_FALSE(play->handleEnd);
  EXPECT_EQ(entry->trackTime, 0) << "an effect shown in this frame's update moves from the next frame on";

  World::Current().Run(31);
  EXPECT_TRUE(Shown());
  World::Current().Step();
  EXPECT_FALSE(Shown());
}

TEST_F(ClickPlayTest, ASecondTapRestartsTheEffectWhereItLands) {
  InputSimulator finger = InputSimulator::Finger();
  finger.Tap({300, 400});
  World::Current().Run(20);
  finger.Tap({700, 100});  // the press frame, then the release plays again
  EXPECT_EQ(EffectAt(), (Vector2{700, 100}));
  EXPECT_EQ(skeleton->GetAnimationState().GetCurrent(0)->trackTime, 1.0f / 64);

  // The first play would have ended ten frames from now; the restarted one runs its full length.
  World::Current().Run(30);
  EXPECT_TRUE(Shown());
  World::Current().Step();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(skeleton->GetAnimationState().Complete.Count(), 1u) << "PlayEnd is subscribed once";
}

TEST_F(ClickPlayTest, OnlyTheReleaseOfASingleFingerPlays) {
  InputSimulator first = InputSimulator::Finger(0);
  InputSimulator second = InputSimulator::Finger(1);
  // Both lifted in the same frame: two touches, nothing plays.
  first.PostPress({100, 100});
  second.PostPress({200, 200});
  World::Current().Step();
  first.PostRelease();
  second.PostRelease();
  World::Current().Step();
  EXPECT_FALSE(Shown());

  // One lifted while the other stays: still two touches that frame.
  first.PostPress({100, 100});
  second.PostPress({200, 200});
  World::Current().Step();
  first.Release();
  EXPECT_FALSE(Shown());
  // Then the last finger alone.
  second.Release();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(EffectAt(), (Vector2{200, 200}));
}

TEST_F(ClickPlayTest, AMouseClickDoesNotPlay) {
  InputSimulator::Mouse().Tap({300, 400});
  World::Current().Step();
  EXPECT_FALSE(Shown());
}

TEST_F(ClickPlayTest, WithoutAnAnimationTheEffectIsShownAndStays) {
  play->skeleton = nullptr;
  InputSimulator::Finger().Tap({50, 60});
  EXPECT_TRUE(Shown());
  EXPECT_EQ(EffectAt(), (Vector2{50, 60}));
  World::Current().Run(100);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(play->handleEnd) << "nothing was subscribed";
}

TEST_F(ClickPlayTest, TheTapLandsInTheLocalSpaceOfAMovedRectangle) {
  // The layer's pivot in the middle of a 200 x 200 area at (400, 400): screen (500, 500) is its origin.
  auto* r = static_cast<UIRect*>(layer->GetTransform());
  r->SetSizeDelta({200, 200});
  r->SetPivot({0.5f, 0.5f});
  r->SetAnchoredPosition({500, 500});
  InputSimulator::Finger().Tap({520, 470});
  EXPECT_EQ(EffectAt(), (Vector2{20, -30}));
}

}  // namespace
