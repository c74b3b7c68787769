/*
 * Tests skeleton animation playback in two layers. The first tests advance an AnimationState by
 * hand with Update and record what its Complete event reports; the fixture tests put a
 * SkeletonGraphic on a scene object and let the frames of the current World advance it. Nearly
 * everything plays from one small data set, in which tap lasts 0.5 s, idle 0.25 s and blink no
 * time at all. The small steps of 1/16 and 1/64 s are powers of two, so their sums are exact and
 * an animation can end precisely on a step.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/skeleton/SkeletonTypes.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITypes.h"

using namespace Engine;

namespace {

using Entry = AnimationState::EntryHandle;

std::shared_ptr<SkeletonData> Data() {
  return std::make_shared<SkeletonData>(
      "hero", std::vector<SkeletonData::Animation>{{"tap", 0.5f}, {"idle", 0.25f}, {"blink", 0}});
}

// Writes down each completion as "<animation>@<track>".
struct Completions {
  std::vector<std::string> seen;
  // The handler captures this, so the object must stay at its address for as long as the state can
  // still complete an entry.
  void Watch(AnimationState& state) {
    state.Complete.Add(
        [this](const Entry& e) { seen.push_back(e->animationName + "@" + std::to_string(e->trackIndex)); });
  }
};

TEST(AnimationStateTest, CompletionFollowsTheLengthsOfTheSkeletonData) {
  AnimationState state;
  state.SetData(Data());
  Completions done;
  done.Watch(state);

  Entry tap = state.SetAnimation(0, "tap", false);
  Entry idle = state.SetAnimation(1, "idle", true);
  EXPECT_EQ(tap->animationEnd, 0.5f);
  EXPECT_EQ(state.GetCurrent(1), idle);
  EXPECT_EQ(state.GetCurrent(2), nullptr);

  // The fourth step reaches 0.25 s, so one round of idle ends within this stretch while tap is
  // still 1/16 s short of its end.
  for (int i = 0; i < 7; ++i) state.Update(0.0625f);  // 0.4375 s
  EXPECT_EQ(done.seen, (std::vector<std::string>{"idle@1"}));
  EXPECT_FALSE(tap->IsComplete());
  state.Update(0.0625f);  // 0.5 s: the one-shot ends, the loop ends its second round
  // Both end in the same update, and the completions are expected in track order: tap on track 0
  // before idle on track 1.
  EXPECT_EQ(done.seen, (std::vector<std::string>{"idle@1", "tap@0", "idle@1"}));
  EXPECT_TRUE(tap->IsComplete());

  // A finished one-shot holds and never completes again; a long step ends a loop once.
  done.seen.clear();
  // Two seconds span eight rounds of idle at 0.25 s each, yet they are reported as one completion.
  state.Update(2);
  EXPECT_EQ(done.seen, (std::vector<std::string>{"idle@1"}));
  EXPECT_EQ(state.GetCurrent(0), tap) << "a finished animation stays on its track";
}

TEST(AnimationStateTest, ReplacedAndClearedEntriesNeverComplete) {
  AnimationState state;
  state.SetData(Data());
  Completions done;
  done.Watch(state);

  state.SetAnimation(0, "tap", false);
  state.Update(0.25f);
  Entry again = state.SetAnimation(0, "tap", false);  // from the start
  EXPECT_EQ(again->trackTime, 0);
  // The updates before and after the restart add up to tap's full 0.5 s. A completion here would
  // mean that the replaced entry was still counted or that its time had passed to the new one.
  state.Update(0.25f);
  EXPECT_TRUE(done.seen.empty()) << "the first play was replaced before its end";
  state.Update(0.25f);
  EXPECT_EQ(done.seen, (std::vector<std::string>{"tap@0"}));

  state.SetAnimation(0, "idle", false);
  // Tracks 1 and 2 were never set, so track numbers may leave gaps.
  state.SetAnimation(3, "idle", false);
  state.ClearTracks();
  EXPECT_TRUE(state.GetTracks().empty());
  // One second is four times the length of idle, so an entry that was still held would complete
  // here.
  state.Update(1);
  EXPECT_EQ(done.seen.size(), 1u);

  // An empty animation ends on the first update.
  state.SetAnimation(0, "blink", false);
  // A step of zero is enough, because the track time of 0 already reaches an end of 0.
  state.Update(0);
  EXPECT_EQ(done.seen.back(), "blink@0");
}

TEST(AnimationStateTest, HandlersMayChangeTracksAndOneFailingDoesNotSilenceTheOthers) {
  AnimationState state;
  state.SetData(Data());
  int heard = 0;
  // With the throwing handler added first, heard becomes 1 only if a failure ends that one call
  // and not the whole round of handlers. The exception goes to the log and does not leave Update.
  state.Complete.Add([](const Entry&) { throw Error("handler broke"); });
  // This handler drops the very entry that is being reported and sets a new one, so Update has to
  // keep its own hold on the entry and cannot count on the tracks staying as they were.
  state.Complete.Add([&](const Entry& e) {
    ++heard;
    // Restarting from the handler is allowed; the finished entry stays valid.
    state.ClearTracks();
    state.SetAnimation(0, "idle", false);
    EXPECT_EQ(e->animationName, "tap");
  });
  state.SetAnimation(0, "tap", false);
  ScopedLogCapture log;
  // Idle lasts 0.25 s. If the entry started inside the handler were advanced by this same step of
  // 0.5 s, it would complete as well and heard would be 2.
  state.Update(0.5f);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(log->Contains("AnimationState: a completion handler of 'tap' failed: handler broke")) << log->All();
  EXPECT_EQ(state.GetCurrent(0)->animationName, "idle");
}

TEST(AnimationStateTest, BadRequestsAreErrorsNamingWhatIsMissing) {
  AnimationState state;
  struct Case {
    bool withData;
    int track;
    const char* name;
    const char* error;
  } cases[] = {
      {false, 0, "tap", "AnimationState.SetAnimation: no skeleton data to find animation 'tap' in"},
      {true, 0, "run", "AnimationState.SetAnimation: skeleton data 'hero' has no animation 'run'"},
      {true, -1, "tap", "AnimationState.SetAnimation: track -1 is negative"},
  };
  for (const auto& c : cases) {
    // SetData accepts a null pointer; the lack of data is reported only once SetAnimation looks
    // for a name.
    state.SetData(c.withData ? Data() : nullptr);
    try {
      state.SetAnimation(c.track, c.name, false);
      ADD_FAILURE() << c.name << " was set";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // A refused request must leave no track behind, not even an empty one.
  EXPECT_TRUE(state.GetTracks().empty());
}

// Gives the current world a manual clock of 1/64 s per frame, which turns lengths into whole frame
// counts: tap takes 32 frames and idle 16.
class SkeletonGraphicTest : public testing::Test {
 protected:
  void SetUp() override { World::Current().SetClock(std::make_unique<ManualClock>(1.0 / 64)); }

  // The object is switched off before the component is added and on again only after the fields
  // are filled in, so whatever the graphic does on activation finds its data and starting
  // animation in place. With active false it is never switched on.
  SkeletonGraphic* MakeGraphic(const char* starting, bool loop, bool active = true) {
    SceneObject* o = UIRect::CreateObject("hero");
    o->SetActive(false);
    auto* g = o->AddComponent<SkeletonGraphic>();
    g->skeletonDataAsset = Data();
    g->startingAnimation = starting;
    g->startingLoop = loop;
    o->SetActive(active);
    return g;
  }
};

TEST_F(SkeletonGraphicTest, PlaysItsStartingAnimationOnTheFrameClock) {
  SkeletonGraphic* g = MakeGraphic("tap", false);
  Completions done;
  done.Watch(g->GetAnimationState());
  Entry entry = g->GetAnimationState().GetCurrent(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->animationName, "tap");
  EXPECT_FALSE(entry->loop);

  World::Current().Run(31);
  EXPECT_TRUE(done.seen.empty());
  World::Current().Step();  // 32 frames of 1/64 s
  EXPECT_EQ(done.seen, (std::vector<std::string>{"tap@0"}));

  // Twice as fast with timeScale 2; not at all while inactive.
  g->timeScale = 2;
  g->GetAnimationState().SetAnimation(0, "tap", false);
  g->GetSceneObject()->SetActive(false);
  // Forty frames at double speed would be 1.25 s, more than twice the length of tap, so time that
  // passed while inactive would show.
  World::Current().Run(40);
  EXPECT_EQ(done.seen.size(), 1u);
  g->GetSceneObject()->SetActive(true);
  // Fifteen frames at double speed make 30/64 s and the sixteenth reaches 32/64 s. The time spent
  // inactive is therefore not made up for later either.
  World::Current().Run(15);
  EXPECT_EQ(done.seen.size(), 1u);
  World::Current().Step();
  EXPECT_EQ(done.seen.size(), 2u);
}

TEST_F(SkeletonGraphicTest, NewSkeletonDataStartsOverAndKeepsTheHandlers) {
  SkeletonGraphic* g = MakeGraphic("idle", true);
  Completions done;
  done.Watch(g->GetAnimationState());
  World::Current().Run(16);
  EXPECT_EQ(done.seen, (std::vector<std::string>{"idle@0"}));

  // Assigning the field takes effect at once, with no frame in between: the starting animation
  // plays again from the new data, where idle lasts 1 s. The handler added above hears the next
  // completion after 64 frames, so the event outlives the change of data.
  g->skeletonDataAsset = std::make_shared<SkeletonData>("other", std::vector<SkeletonData::Animation>{{"idle", 1}});
  EXPECT_EQ(g->GetAnimationState().GetCurrent(0)->animationEnd, 1.0f);
  World::Current().Run(64);
  EXPECT_EQ(done.seen.size(), 2u);
}

TEST_F(SkeletonGraphicTest, AnUnknownStartingAnimationIsAWarningAndPlaysNothing) {
  ScopedLogCapture log;
  SkeletonGraphic* g = MakeGraphic("run", false);
  EXPECT_TRUE(g->GetAnimationState().GetTracks().empty());
  // The first 'hero' is the name of the scene object, the second that of the skeleton data.
  EXPECT_TRUE(log->Contains("SkeletonGraphic on 'hero': skeleton data 'hero' has no starting animation 'run'"))
      << log->All();
  // Never made active: the state is still there to be played.
  SkeletonGraphic* idle = MakeGraphic("tap", false, false);
  EXPECT_EQ(idle->GetAnimationState().GetCurrent(0)->animationName, "tap");
}

TEST_F(SkeletonGraphicTest, DocumentsSetTheSkeletonUp) {
  // The document names its types as text, so they must be registered before it is parsed.
  RegisterUITypes();
  RegisterSkeletonTypes();
  auto roots = Document::ParseObjects(
      R"({"objects": [{"name": "hero", "transform": {"type": "UIRect"}, "components": [{"type": "SkeletonGraphic",
          "fields": {"skeletonDataAsset": {"asset": "hero.skel"}, "startingAnimation": "idle", "startingLoop": true,
                     "timeScale": 0.5, "color": [1, 0, 0, 1]}}]}]})",
      "hero.json", [](const std::string& name, std::type_index) -> std::shared_ptr<Object> {
        // The document holds only the asset's name; this callback supplies the object for it and
        // answers null for other names. The requested type is not looked at.
        return name == "hero.skel" ? Data() : nullptr;
      });
  ASSERT_EQ(roots.size(), 1u);
  // The parsed root is moved into the world, so from here on it is reached through the returned
  // pointer and not through roots.
  SceneObject* hero = World::Current().Adopt(std::move(roots[0]));
  auto* g = hero->GetComponent<SkeletonGraphic>();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->timeScale, 0.5f);
  Entry entry = g->GetAnimationState().GetCurrent(0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->animationName, "idle");
  EXPECT_TRUE(entry->loop);
}

}  // namespace
