/*
 * Checks the coroutines and timers that a behaviour starts: the frame and phase in which each kind
 * of wait resumes, and what ends them early. A test makes a Host, starts routines that write
 * frame-stamped notes into its log, steps the world a number of frames and compares the log.
 * Disabling or destroying the owner, stopping a handle and throwing are the ways out that are
 * tried, and the counts of the world's schedulers show that nothing stays behind.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

struct Host : Behaviour {
  static constexpr std::string_view TypeName = "RoutineHost";
  std::vector<std::string> log;
  // Stamps the note with the current frame, as in "next@1", so one comparison of the log checks
  // both order and timing.
  void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(Time::frameCount())); }
};

// An operation that the test completes by hand by setting done. A routine awaiting it holds a
// reference, so the flag must outlive the routine.
class Flag : public AsyncOperation {
 public:
  bool done = false;
  bool IsDone() const override { return done; }
};

Routine Frames(Host& h) {
  h.Note("begin");
  co_await NextFrame{};
  h.Note("next");
  co_await NextFrame{};
  h.Note("end");
}

Routine Seconds(Host& h) {
  co_await WaitSeconds{0.05};  // three frames at 60 per second
  h.Note("waited");
}

Routine EndFrame(Host& h) {
  co_await EndOfFrame{};
  h.Note("eof");
}

Routine Operation(Host& h, Flag& f) {
  co_await f;
  h.Note("op");
}

Routine Child(Host& h) {
  h.Note("child");
  co_await NextFrame{};
  h.Note("child-done");
}

Routine Parent(Host& h) {
  // Awaiting another routine runs it as part of this one. Parent goes on in the frame in which
  // Child ends, hence child-done@1 and parent-done@1.
  co_await Child(h);
  h.Note("parent-done");
}

Routine Throws(Host&) {
  // Waits first, so the exception comes up while the world resumes the routine and not inside
  // StartRoutine.
  co_await NextFrame{};
  throw std::runtime_error("routine boom");
}

Host* MakeHost() { return SceneObject::Create("host")->AddComponent<Host>(); }

TEST(Routine, EachWaitKindResumesInItsPhase) {
  Host* h = MakeHost();
  Flag flag;
  // StartRoutine runs the body up to its first wait at once, so "begin" and "child" are noted
  // before any frame has run.
  h->StartRoutine(Frames(*h));
  h->StartRoutine(Seconds(*h));
  h->StartRoutine(EndFrame(*h));
  h->StartRoutine(Operation(*h, flag));
  h->StartRoutine(Parent(*h));
  // Runs frames 0 and 1. The flag is set before frame 2, which gives op@2.
  World::Current().Run(2);
  flag.done = true;
  World::Current().Run(3);
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin@0", "child@0", "eof@0", "next@1", "child-done@1", "parent-done@1",
                                              "end@2", "op@2", "waited@3"}));
  EXPECT_EQ(World::Current().Routines().Count(), 0u);
}

TEST(Routine, StoppedWithItsOwnerAndByHandle) {
  Host* h = MakeHost();
  auto a = h->StartRoutine(Frames(*h));
  auto b = h->StartRoutine(Seconds(*h));
  b.Stop();
  EXPECT_FALSE(b.IsRunning());
  EXPECT_TRUE(a.IsRunning());
  h->SetEnabled(false);
  EXPECT_FALSE(a.IsRunning());
  World::Current().Run(5);
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin@0"}));

  // Destroying the object stops its routines too.
  h->SetEnabled(true);
  auto c = h->StartRoutine(Frames(*h));
  // The routine must be stopped as soon as Destroy is called, without waiting for a frame.
  Destroy(h->GetSceneObject());
  EXPECT_FALSE(c.IsRunning());
}

TEST(Routine, AnErrorEndsOnlyThatRoutine) {
  ScopedLogCapture log;
  Host* h = MakeHost();
  h->StartRoutine(Throws(*h));
  h->StartRoutine(Frames(*h));
  World::Current().Run(3);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "routine boom"));
  // Started after the throwing routine and still resumed to its end.
  EXPECT_EQ(h->log.back(), "end@2");
}

TEST(Routine, InactiveBehaviourCannotStartOne) {
  ScopedLogCapture log;
  Host* h = MakeHost();
  h->SetEnabled(false);
  EXPECT_FALSE(h->StartRoutine(Frames(*h)).IsRunning());
  // The body was not entered at all: even "begin" is missing.
  EXPECT_TRUE(h->log.empty());
}

TEST(Timers, RepeatOnTheFrameClockAndStopOnDisable) {
  Host* h = MakeHost();
  std::vector<int64_t> fired;
  // 60 frames per second: due at 0.1, 0.3, 0.5 s, i.e. frames 6, 18, 30.
  h->InvokeRepeating([&] { fired.push_back(Time::frameCount()); }, 0.1f, 0.2f);
  int once = 0;
  h->Invoke([&] { ++once; }, 0);
  // Frames 0 to 30, so that the firing due in frame 30 is included.
  World::Current().Run(31);
  EXPECT_EQ(fired, (std::vector<int64_t>{6, 18, 30}));
  EXPECT_EQ(once, 1);
  h->SetEnabled(false);
  World::Current().Run(30);
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_EQ(World::Current().Timers().Count(), 0u);
}

// Disabling one behaviour stops its own timers and routines and no one else's, also after many
// of its timers and routines came and went.
TEST(Timers, DisablingOneOwnerStopsOnlyItsOwnAfterManyCameAndWent) {
  Host* a = MakeHost();
  Host* b = MakeHost();
  int fired = 0;
  for (int i = 0; i < 100; ++i) {
    a->Invoke([&] { ++fired; }, 0);
    a->StartRoutine(Frames(*a));
    // Three frames are enough for Frames to finish and for the timer to fire, so each pass leaves
    // nothing running.
    World::Current().Run(3);
  }
  EXPECT_EQ(fired, 100);
  int aLater = 0, bLater = 0;
  a->InvokeRepeating([&] { ++aLater; }, 0, 0.1f);
  b->InvokeRepeating([&] { ++bLater; }, 0, 0.1f);
  auto aRoutine = a->StartRoutine(Frames(*a));
  auto bRoutine = b->StartRoutine(Frames(*b));
  a->SetEnabled(false);
  EXPECT_FALSE(aRoutine.IsRunning());
  EXPECT_TRUE(bRoutine.IsRunning());
  World::Current().Run(30);
  EXPECT_EQ(aLater, 0);
  EXPECT_GT(bLater, 0);
  // The one left is b's repeating timer.
  EXPECT_EQ(World::Current().Timers().Count(), 1u);
}

}  // namespace
