/*
 * Tests the Animator: state lookup, playing, timed transitions, state behaviours, error reports
 * and loading from a document. Most tests build the same two-layer controller, put it on a fresh
 * object and step the world by frames of 1/60 s. Behaviours attached to the states write to a
 * shared journal, and its entries show which callbacks ran, in what order and at what time. The
 * fixture empties that journal and registers the behaviours before each test, which has to happen
 * before a controller naming them is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/StateMachineBehaviourRegistry.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

// The animator creates the behaviours from their registered names, so a test holds no pointer to
// them; this one shared list is where they leave their traces.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Writes "enter:<state>" and "exit:<state>@<normalised time>" with its configured tag.
class Noter : public StateMachineBehaviour {
 public:
  // Receives the text after the colon in a behaviour entry: "Noter:closing-" gives the tag
  // "closing-", which then starts each of its entries.
  void Configure(std::string_view argument) override { tag = std::string(argument); }
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override {
    Journal().push_back(tag + "enter:" + Name(animator, state, layer));
  }
  void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) override {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", state.normalizedTime);
    Journal().push_back(tag + "exit:" + Name(animator, state, layer) + "@" + time);
  }
  std::string tag;

 private:
  // The state info carries hashes, not a name, so the name is found by trying each state of the
  // layer; "?" stands for no match.
  static std::string Name(Animator& animator, const AnimatorStateInfo& state, int layer) {
    for (const auto& s : animator.GetController()->layers()[layer].states)
      if (state.IsName(s.name)) return s.name;
    return "?";
  }
};

// Destroys the animator's object when its state is left (what a view's closing state does).
class Destroyer : public StateMachineBehaviour {
 public:
  void OnStateExit(Animator& animator, const AnimatorStateInfo&, int) override { Destroy(animator.GetSceneObject()); }
};

// Stands for a faulty behaviour: its error must be logged and must keep neither the later
// behaviours nor the state change from running.
class Thrower : public StateMachineBehaviour {
 public:
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { throw Error("boom"); }
};

class AnimatorTest : public testing::Test {
 protected:
  // The journal is static and outlives a test, so entries of the previous test would otherwise
  // show up in the comparisons.
  void SetUp() override {
    Journal().clear();
    StateMachineBehaviourRegistry::Register<Noter>("Noter");
    StateMachineBehaviourRegistry::Register<Destroyer>("Destroyer");
    StateMachineBehaviourRegistry::Register<Thrower>("Thrower");
  }

  // Base Layer: Open (0.5 s, on to Idle at its end) -> Idle (1 s), Close (0.5 s, on to Closed).
  // tab: default (no length), a, b.
  static std::shared_ptr<AnimatorController> ViewController(std::vector<std::string> closeBehaviours = {"Noter"}) {
    // A state lists its name, its length in seconds, its behaviours, and its transitions as target
    // and normalised exit time. closeBehaviours goes to "Close" alone; "Open" and "Idle" always
    // carry a Noter, while "Closed" and the whole tab layer have none and leave the journal
    // untouched.
    AnimatorController::Layer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    base.states = {
        {"Open", 0.5f, {"Noter"}, {{"Idle", 1.0f}}},
        {"Idle", 1.0f, {"Noter"}, {}},
        {"Close", 0.5f, closeBehaviours, {{"Closed", 1.0f}}},
        {"Closed", 0.0f, {}, {}},
    };
    AnimatorController::Layer tab;
    tab.name = "tab";
    tab.defaultState = "default";
    tab.states = {{"default", 0, {}, {}}, {"a", 1, {}, {}}, {"b", 1, {}, {}}};
    return std::make_shared<AnimatorController>("view", std::vector<AnimatorController::Layer>{base, tab});
  }

  // The object is already live when the controller is set, so the default states are entered
  // inside SetController and the journal holds "enter:Idle" on return.
  static Animator* MakeAnimator(std::shared_ptr<AnimatorController> controller) {
    auto* animator = SceneObject::Create("view")->AddComponent<Animator>();
    animator->SetController(std::move(controller));
    return animator;
  }
};

TEST_F(AnimatorTest, StringToHashIsCrc32OfTheName) {
  struct Case {
    const char* text;
    uint32_t crc;
  } cases[] = {{"", 0}, {"a", 0xE8B7BE43u}, {"123456789", 0xCBF43926u}};
  // 0xE8B7BE43 has its top bit set and would be negative as a signed 32-bit number, hence the
  // comparison as unsigned.
  for (const auto& c : cases) EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash(c.text)), c.crc) << c.text;
  EXPECT_NE(Animator::StringToHash("Open"), Animator::StringToHash("open"));
}

// A state answers to its short name and to the name with its layer in front, but on its own layer
// alone. Indexes and names that do not exist give "", -1 or false, and layer names are
// case-sensitive: "Tab" is not "tab".
TEST_F(AnimatorTest, LayersByNameAndIndexAndStatesByHash) {
  Animator* animator = MakeAnimator(ViewController());
  EXPECT_EQ(animator->GetLayerCount(), 2);
  EXPECT_EQ(animator->GetLayerName(1), "tab");
  EXPECT_EQ(animator->GetLayerName(2), "");
  EXPECT_EQ(animator->GetLayerIndex("tab"), 1);
  EXPECT_EQ(animator->GetLayerIndex("Tab"), -1);
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Close")));
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Base Layer.Close")));
  EXPECT_FALSE(animator->HasState(1, Animator::StringToHash("Close")));
  EXPECT_FALSE(animator->HasState(5, Animator::StringToHash("Close")));

  // An animator without a controller must answer the same questions with empty values instead of
  // failing.
  Animator* empty = SceneObject::Create("bare")->AddComponent<Animator>();
  EXPECT_EQ(empty->GetLayerCount(), 0);
  EXPECT_FALSE(empty->HasState(0, Animator::StringToHash("Open")));
  EXPECT_EQ(empty->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
}

// Follows one state through three Play calls: with a start time, without one while it is already
// playing, and with time 0.
TEST_F(AnimatorTest, EnablingEntersTheDefaultStatesAndPlayStartsFromTheGivenTime) {
  Animator* animator = MakeAnimator(ViewController());
  EXPECT_EQ(Journal(), (std::vector<std::string>{"enter:Idle"}));
  AnimatorStateInfo idle = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(idle.IsName("Idle"));
  EXPECT_TRUE(idle.IsName("Base Layer.Idle"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("default"));

  animator->Play("Open", 0, 0.5f);
  AnimatorStateInfo open = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(open.shortNameHash, Animator::StringToHash("Open"));
  EXPECT_EQ(open.fullPathHash, Animator::StringToHash("Base Layer.Open"));
  EXPECT_FLOAT_EQ(open.length, 0.5f);
  EXPECT_FLOAT_EQ(open.normalizedTime, 0.5f);

  // Six frames of 1/60 s are a fifth of its 0.5 s.
  World::Current().Run(6);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.7f, 1e-4);

  // Playing the current state again keeps its time unless a time is given.
  animator->Play(Animator::StringToHash("Open"), 0);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.7f, 1e-4);
  animator->Play(Animator::StringToHash("Open"), 0, 0);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
  // No frame ran before the first Play, so Idle is left at 0.00. The two later calls add no
  // entries: replaying the current state, even from 0, neither exits nor enters it.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"enter:Idle", "exit:Idle@0.00", "enter:Open"}));
}

TEST_F(AnimatorTest, ExitTransitionsMoveOnWhenTheStateEnds) {
  Animator* animator = MakeAnimator(ViewController());
  animator->Play("Open", 0, 0);
  Journal().clear();
  // 29 frames are 29/60 s, about 0.483 s, which is just short of the 0.5 s of Open, so no
  // transition may have happened yet.
  World::Current().Run(29);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
  World::Current().Run(2);
  // At 31/60 s the 0.5 s state is over; the extra 1/60 s is carried into the next state.
  AnimatorStateInfo idle = animator->GetCurrentAnimatorStateInfo(0);
  // Idle lasts 1 s, so its normalised time equals its seconds: 31/60 - 30/60 = 1/60. Had the
  // transition dropped the surplus, the time would be 0.
  EXPECT_TRUE(idle.IsName("Idle"));
  EXPECT_NEAR(idle.normalizedTime, 1.0f / 60, 1e-4);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"exit:Open@1.00", "enter:Idle"}));
}

TEST_F(AnimatorTest, TimeFollowsTheScaledFrameClockAndTheAnimatorSpeed) {
  Animator* animator = MakeAnimator(ViewController());
  animator->Play("Idle", 0, 0);
  Time::SetTimeScale(0.5f);
  World::Current().Step();  // the clock's delta changes after a frame
  // Starts Idle again from 0, so that the frame stepped just before does not count in the times
  // below.
  animator->Play("Idle", 0, 0);
  World::Current().Run(6);
  // Six frames at half scale are 6 * 1/60 * 0.5 = 0.05 s of the 1 s state.
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f, 1e-4);
  animator->SetSpeed(2);
  World::Current().Run(6);
  // At speed 2 the same six frames add 6 * 1/60 * 0.5 * 2 = 0.1, on top of the 0.05 already
  // played.
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.15f, 1e-4);
}

TEST_F(AnimatorTest, ABehaviourMayDestroyTheAnimatorWhenItsStateIsLeft) {
  // Inside a frame (the transition) the object goes at the frame's end.
  Animator* closing = MakeAnimator(ViewController({"Noter", "Destroyer"}));
  // The Ref turns false once its object is destroyed, so it can be tested after the raw animator
  // pointer has become invalid.
  Ref<SceneObject> object(closing->GetSceneObject());
  closing->Play("Close", 0, 0);
  World::Current().Run(29);
  EXPECT_TRUE(object);
  // The 30th frame completes the 0.5 s of Close. Its Noter is listed before the Destroyer, so the
  // exit is still recorded.
  World::Current().Step();
  EXPECT_FALSE(object);
  EXPECT_EQ(Journal().back(), "exit:Close@1.00");

  // Outside a frame (a Play from a test or a tool) it goes at once, mid-switch.
  Animator* replayed = MakeAnimator(ViewController({"Destroyer", "Noter"}));
  // The Destroyer now comes first. The empty journal shows that once the object is gone, neither
  // the Noter after it nor the entering of Open runs.
  Ref<SceneObject> other(replayed->GetSceneObject());
  replayed->Play("Close", 0, 0);
  Journal().clear();
  replayed->Play("Open", 0, 0);
  EXPECT_FALSE(other);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(AnimatorTest, BadBehavioursAndStatesAreReportedAndTheRestPlays) {
  // Has to exist before the animator is made, because the unknown type and the unwanted argument
  // are reported while the controller is being taken up.
  ScopedLogCapture log;
  Animator* animator = MakeAnimator(ViewController({"Thrower", "Missing", "Noter:closing-", "Destroyer:x"}));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "unknown state behaviour type 'Missing'"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "'Destroyer' takes no argument"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "state 'Close' of layer 'Base Layer' in controller 'view'"));

  animator->Play("Close", 0, 0);
  animator->Play("Idle", 0, 0);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "OnStateExit of Thrower on 'view' failed: boom"));
  EXPECT_EQ(Journal().back(), "enter:Idle");
  EXPECT_NE(std::find(Journal().begin(), Journal().end(), "closing-exit:Close@0.00"), Journal().end());
  // Of the four entries, Thrower and the Noter remain: "Missing" has no registered type, and
  // "Destroyer:x" is dropped for its argument.
  EXPECT_EQ(animator->GetBehaviours(0, Animator::StringToHash("Close")).size(), 2u);
  // One Noter each on Open, Idle and Close.
  EXPECT_EQ(animator->GetBehaviours<Noter>().size(), 3u);

  // Neither an unknown state nor a layer out of range may disturb what is playing: a warning is
  // logged and Idle stays current.
  animator->Play("Nowhere");
  animator->Play("a", 7);
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "no state with hash"));
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "has no layer 7"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  // Layer -1 finds the first layer holding the state.
  animator->Play("b");
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("b"));

  // Play on a disabled animator is refused with a warning.
  animator->SetEnabled(false);
  animator->Play("Open", 0);
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "is not active and enabled"));
}

TEST_F(AnimatorTest, ReadFromADocumentWithItsControllerAsset) {
  RegisterAnimationTypes();
  auto controller = ViewController();
  // The document refers to the controller by asset name, and the callback resolves it: "view"
  // gives the controller built above, any other name null. The parsed objects are not in the world
  // until Adopt takes them over.
  auto roots = Document::ParseObjects(
      R"({"objects":[{"name":"Panel","components":[{"type":"Animator","fields":{"controller":{"asset":"view"},"speed":2}}]}]})",
      "panel", [&](const std::string& name, std::type_index) -> std::shared_ptr<Object> {
        return name == "view" ? controller : nullptr;
      });
  SceneObject* panel = World::Current().Adopt(std::move(roots[0]));
  auto* animator = panel->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->GetController(), controller);
  EXPECT_EQ(animator->GetSpeed(), 2);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  // A copy plays on its own.
  SceneObject* copy = Instantiate(*panel);
  copy->GetComponent<Animator>()->Play("Open", 0, 0);
  // Playback belongs to each animator, so moving the copy to Open must leave the original in Idle.
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_TRUE(copy->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Open"));
}

}  // namespace
