/*
 * Checks tweens by running the world frame by frame and reading what their setters received. A
 * test calls Tween::To with a getter, a setter, an end value and a duration, then calls
 * World::Current().Run(n), and the tween phase of those frames steps the tween. The expected
 * numbers rest on frames of 1/60 s, so one second is 60 steps. The world and the TweenRunner are
 * reached through static calls, and the tweened variables are locals captured by pointer or
 * reference, so a tween must be over before its test returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenRunner.h"

using namespace Engine;

namespace {

// A float the tweens drive, with every value the setter was given.
struct Driven {
  float value = 0;
  std::vector<float> writes;
  // Both functions capture this, so a Driven must stay in place and outlive the tweens made from
  // it.
  TweenFloatGetter Getter() {
    return [this] { return value; };
  }
  // Stores the value and also logs it, so that the size of writes tells how many steps a tween
  // took, even when a step leaves the value unchanged.
  TweenFloatSetter Setter() {
    return [this](float v) {
      value = v;
      writes.push_back(v);
    };
  }
};

TEST(Tween, EasingsAtFixedTimes) {
  // 0 to 10 over one second: values after 15, 30, 45 and 60 frames of 1/60 s.
  struct Case {
    const char* name;
    // False leaves SetEase uncalled, so the case shows the default curve; its ease entry is then
    // unused.
    bool setEase;
    Ease ease;
    // Out-quad is 1 - (1 - t)^2: at t = 0.25 that is 1 - 0.5625 = 0.4375, or 4.375 of 10.
    // Out-cubic gives 1 - 0.421875 = 0.578125, or 5.78125.
    float at[4];
  } cases[] = {
      {"linear", true, Ease::Linear, {2.5f, 5.0f, 7.5f, 10.0f}},
      {"out-quad", true, Ease::OutQuad, {4.375f, 7.5f, 9.375f, 10.0f}},
      {"out-cubic", true, Ease::OutCubic, {5.78125f, 8.75f, 9.84375f, 10.0f}},
      {"default is out-quad", false, Ease::Linear, {4.375f, 7.5f, 9.375f, 10.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driven d;
    TweenHandle tween = Tween::To(d.Getter(), d.Setter(), 10.0f, 1.0f);
    if (c.setEase) tween.SetEase(c.ease);
    for (float expected : c.at) {
      // Checked before the run, because the fourth round of 15 frames ends the tween.
      EXPECT_TRUE(tween.IsActive());
      World::Current().Run(15);
      EXPECT_NEAR(d.value, expected, 1e-4);
    }
    // Exact equality on purpose: 60 added frame times may not sum to exactly one second, yet the
    // end value must carry no rounding error.
    EXPECT_EQ(d.value, 10.0f) << "the last step lands exactly on the end value";
    EXPECT_EQ(d.writes.size(), 60u) << "one step per frame";
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(tween.IsPlaying());
    World::Current().Run(5);
    EXPECT_EQ(d.writes.size(), 60u) << "a finished tween is not stepped again";
  }
  // Finished tweens must also leave the runner, not just stop writing.
  EXPECT_EQ(TweenRunner::RunningCount(), 0u);
}

TEST(Tween, StartsFromTheGettersValueAndGoesDown) {
  Driven d;
  d.value = 8;
  Tween::To(d.Getter(), d.Setter(), 4.0f, 0.5f).SetEase(Ease::Linear);
  // With the start fixed at 8, halfway to 4 is 6; a start of 100 would give 52 after 15 of the 30
  // frames.
  d.value = 100;  // read once, at the start
  World::Current().Run(15);
  EXPECT_NEAR(d.value, 6.0f, 1e-4);
  World::Current().Run(15);
  EXPECT_EQ(d.value, 4.0f);
}

// A quarter of a second is 15 frames, so frame 14 is the last one without a completion. The
// callback records the driven value rather than a count, which proves that the setter had already
// received 1.0 when it ran.
TEST(Tween, CompletionRunsOnceAfterTheEndValue) {
  Driven d;
  std::vector<float> seenAtCompletion;
  TweenHandle tween =
      Tween::To(d.Getter(), d.Setter(), 1.0f, 0.25f).OnComplete([&] { seenAtCompletion.push_back(d.value); });
  World::Current().Run(14);
  EXPECT_TRUE(seenAtCompletion.empty());
  EXPECT_TRUE(tween.IsActive());
  World::Current().Run(1);
  ASSERT_EQ(seenAtCompletion.size(), 1u);
  EXPECT_EQ(seenAtCompletion[0], 1.0f);
  World::Current().Run(30);
  // The handle outlives its tween, and a kill through it must then do nothing.
  tween.Kill(true);
  EXPECT_EQ(seenAtCompletion.size(), 1u) << "neither more frames nor a late Kill(true) complete it again";
}

TEST(Tween, KillWithoutCompletingLeavesTheValueAndSkipsTheCallback) {
  Driven d;
  int completions = 0;
  TweenHandle tween =
      Tween::To(d.Getter(), d.Setter(), 10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  // Half of the 60 frames on a linear ease leaves the value at 5, where Kill() without an argument
  // must freeze it.
  World::Current().Run(30);
  tween.Kill();
  EXPECT_FALSE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  size_t writes = d.writes.size();
  World::Current().Run(60);
  EXPECT_NEAR(d.value, 5.0f, 1e-4);
  EXPECT_EQ(d.writes.size(), writes);
  EXPECT_EQ(completions, 0);
}

// Kill(true) after 3 of 60 frames writes the end value and runs the callback inside the call
// itself, with no further frame. The second Kill(true) finds the tween over and must not count
// another completion.
TEST(Tween, KillCompletingJumpsToTheEnd) {
  Driven d;
  int completions = 0;
  TweenHandle tween = Tween::To(d.Getter(), d.Setter(), 10.0f, 1.0f).OnComplete([&] { ++completions; });
  World::Current().Run(3);
  tween.Kill(true);
  EXPECT_EQ(d.value, 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsActive());
  tween.Kill(true);
  EXPECT_EQ(completions, 1);
}

TEST(Tween, CallbackCanKillItsOwnTweenOrStartAnother) {
  Driven d;
  // Declared before the callback that captures them by reference. The callback runs during a later
  // frame, so first already holds its handle by then.
  TweenHandle first;
  TweenHandle second;
  int completions = 0;
  first = Tween::To(d.Getter(), d.Setter(), 1.0f, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
    ++completions;
    first.Kill(true);  // already over: nothing happens
    second = Tween::To(d.Getter(), d.Setter(), 0.0f, 1.0f).SetEase(Ease::Linear);
  });
  // 0.1 s is 6 frames, so the first tween ends in the last frame of this run and the callback
  // starts the second one in the middle of the tween phase.
  World::Current().Run(6);
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(second.IsActive());
  // The new tween took its first step in the pass its predecessor ended in.
  EXPECT_NEAR(d.value, 1.0f - 1.0f / 60, 1e-4);
}

TEST(Tween, DestroyedTargetStopsTheTween) {
  auto* target = SceneObject::Create("Panel");
  Driven d;
  int completions = 0;
  TweenHandle tween =
      Tween::To(d.Getter(), d.Setter(), 1.0f, 1.0f).SetTarget(target).OnComplete([&] { ++completions; });
  // Ten frames give ten writes, which shows that the tween was running before its target went
  // away.
  World::Current().Run(10);
  size_t writes = d.writes.size();
  EXPECT_EQ(writes, 10u);
  Destroy(target);
  EXPECT_FALSE(tween.IsActive()) << "reads as over as soon as the target is gone";
  World::Current().Run(60);
  EXPECT_EQ(d.writes.size(), writes);
  EXPECT_EQ(completions, 0);
  // The runner must drop the tween as well, and without completing it.
  EXPECT_EQ(TweenRunner::RunningCount(), 0u);
}

TEST(Tween, TargetDestroyedDuringAFrameStopsBeforeTheTweenPhase) {
  auto* target = SceneObject::Create("Panel");
  Driven d;
  TweenHandle tween = Tween::To(d.Getter(), d.Setter(), 1.0f, 1.0f).SetTarget(target);
  World::Current().Run(1);
  // The target is gone before the second frame begins, so that frame's tween phase must add
  // nothing to the single write of the first.
  World::Current().DestroyImmediate(target);
  World::Current().Run(1);
  EXPECT_EQ(d.writes.size(), 1u);
  EXPECT_FALSE(tween.IsActive());
}

TEST(Tween, ColourTween) {
  Color colour{0, 0, 0, 1};
  TweenColorGetter getter = [&] { return colour; };
  TweenColorSetter setter = [&](Color c) { colour = c; };
  Color end{1, 0.5f, 0.25f, 0};
  bool done = false;
  Tween::To(getter, setter, end, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  // 15 of 30 frames put each channel halfway, alpha included: it falls from 1 to 0 and so reads
  // 0.5.
  World::Current().Run(15);
  EXPECT_NEAR(colour.r, 0.5f, 1e-4);
  EXPECT_NEAR(colour.g, 0.25f, 1e-4);
  EXPECT_NEAR(colour.b, 0.125f, 1e-4);
  EXPECT_NEAR(colour.a, 0.5f, 1e-4);
  EXPECT_FALSE(done);
  World::Current().Run(15);
  EXPECT_EQ(colour, end);
  EXPECT_TRUE(done);
}

TEST(Tween, PausedTweenIsActiveButNotPlaying) {
  Driven d;
  TweenHandle tween = Tween::To(d.Getter(), d.Setter(), 1.0f, 1.0f).SetEase(Ease::Linear);
  World::Current().Run(30);
  tween.Pause();
  EXPECT_TRUE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  // The paused frames must not count towards the duration: 30 frames before and 30 after the pause
  // make up the full second.
  World::Current().Run(30);
  EXPECT_NEAR(d.value, 0.5f, 1e-4);
  tween.Play();
  EXPECT_TRUE(tween.IsPlaying());
  World::Current().Run(30);
  EXPECT_EQ(d.value, 1.0f);
  EXPECT_FALSE(tween.IsActive());
}

// Starts a zero-length tween in its Update until it has ended.
struct Starter : Behaviour {
  static constexpr std::string_view TypeName = "TweenStarter";
  Driven* driven = nullptr;
  bool* done = nullptr;
  void Update() override {
    // Without this check, each later Update would start another tween and add a write.
    if (*done) return;
    // The callback copies the done pointer instead of capturing this, so it does not depend on the
    // component.
    Tween::To(driven->Getter(), driven->Setter(), 3.0f, 0.0f).OnComplete([d = done] { *d = true; });
  }
};

TEST(Tween, ZeroDurationEndsAtTheFirstStepEvenWhenStartedInUpdate) {
  Driven d;
  bool done = false;
  auto* starter = SceneObject::Create("Starter")->AddComponent<Starter>();
  // Both pointers must be set before the first Update, which dereferences done without a null
  // check.
  starter->driven = &d;
  starter->done = &done;
  World::Current().Step();  // Start
  World::Current().Step();  // Update starts it, the tween phase of the same frame ends it
  EXPECT_TRUE(done);
  EXPECT_EQ(d.value, 3.0f);
  EXPECT_EQ(d.writes.size(), 1u);
}

TEST(Tween, FollowsScaledFrameTime) {
  World::Current().Step();
  Time::SetTimeScale(0.5f);
  World::Current().Step();  // the next frame's delta is scaled
  Driven d;
  Tween::To(d.Getter(), d.Setter(), 1.0f, 1.0f).SetEase(Ease::Linear);
  // Each frame now counts as 1/120 s, so 60 frames cover half of the one-second tween.
  World::Current().Run(60);
  EXPECT_NEAR(d.value, 0.5f, 1e-4);
  Time::SetTimeScale(0);
  World::Current().Step();  // still the delta the clock gave before the change
  float frozen = d.value;
  World::Current().Run(5);
  EXPECT_EQ(d.value, frozen);
  // Below the end value, so the tween stood still because time did, not because it had finished.
  EXPECT_LT(frozen, 1.0f);
}

TEST(Tween, BadInputAndFailingCallbacks) {
  Driven d;
  // An empty getter or setter is refused when the tween is made, not at its first step.
  EXPECT_THROW(Tween::To(TweenFloatGetter{}, d.Setter(), 1.0f, 1.0f), Error);
  EXPECT_THROW(Tween::To(d.Getter(), TweenFloatSetter{}, 1.0f, 1.0f), Error);
  EXPECT_THROW(Tween::To(
                   TweenColorGetter{}, [](Color) {}, Color{}, 1.0f),
               Error);

  ScopedLogCapture log;
  int completions = 0;
  int steps = 0;
  TweenHandle throwing = Tween::To(
                             d.Getter(),
                             [&](float) {
                               // The first step passes and the second throws, which ends the
                               // tween: steps stays at 2 over ten frames and the completion
                               // callback is skipped.
                               if (++steps == 2) throw std::runtime_error("setter broke");
                             },
                             1.0f, 1.0f)
                             .OnComplete([&] { ++completions; });
  Driven other;
  TweenHandle healthy = Tween::To(other.Getter(), other.Setter(), 1.0f, 0.1f).OnComplete([] {
    throw std::runtime_error("callback broke");
  });
  World::Current().Run(10);
  EXPECT_FALSE(throwing.IsActive());
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "setter broke"));
  // The end value was written before the callback threw, so it stands.
  EXPECT_EQ(other.value, 1.0f) << "one failing tween does not stop the others";
  EXPECT_TRUE(log->Contains(LogLevel::Error, "callback broke"));
  EXPECT_FALSE(healthy.IsActive());
}

TEST(Tween, EmptyHandleIgnoresEverything) {
  TweenHandle none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.IsActive());
  EXPECT_FALSE(none.IsPlaying());
  // The setters must still return a usable handle when there is no tween, or the chain would
  // break.
  none.SetEase(Ease::Linear).OnComplete([] {}).SetTarget(nullptr);
  none.Pause();
  none.Kill(true);
}

}  // namespace
