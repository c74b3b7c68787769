// Tearing a big scene down next to building it, in the same iteration: a million objects as
// roots or as children of one parent, each with a behaviour that updates, gone by shutdown, by
// destroys asked in a frame, or by destroys one at a time from the front. The reported time is
// the teardown; teardown_per_create is the figure to watch (the goal is under 2). Busy objects
// also hold a timer and a routine each, which their teardown stops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/Routine.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

struct Counted : Behaviour {
  static constexpr std::string_view TypeName = "BenchCounted";
  static inline int64_t live = 0;
  Counted() { ++live; }
  ~Counted() override { --live; }
  void Update() override { benchmark::ClobberMemory(); }
  static Routine Wait() {
    while (true) co_await NextFrame{};
  }
};

// BusyRoots: roots whose behaviour also keeps a repeating timer and a routine waiting for the
// next frame, as a game's do.
enum class Layout { Roots, Children, BusyRoots };
enum class Teardown { Shutdown, DestroyAllInAFrame, DestroyEveryOtherInAFrame, DestroyFrontFirstAtOnce };

// Destroys as the frame's Update asks; the world removes them at the end of that frame.
struct Destroyer : Behaviour {
  static constexpr std::string_view TypeName = "BenchDestroyer";
  std::function<void()> act;
  void Update() override {
    if (act) std::exchange(act, nullptr)();
  }
};

struct Built {
  Transform* parent = nullptr;  // none for roots
  int64_t count = 0;
  Destroyer* destroyer = nullptr;
};

int64_t Placed(const Built& b) {
  return b.parent ? b.parent->GetChildCount() : World::Current().ActiveScene().GetRootCount();
}

SceneObject* At(const Built& b, int64_t i) {
  return b.parent ? b.parent->GetChild(static_cast<int>(i))->GetSceneObject()
                  : World::Current().ActiveScene().Roots()[static_cast<size_t>(i)].get();
}

Built Build(Layout layout, int64_t count) {
  Built b;
  b.count = count;
  if (layout == Layout::Children) b.parent = SceneObject::Create("parent")->GetTransform();
  for (int64_t i = 0; i < count; ++i) {
    auto* counted = SceneObject::Create("o", b.parent)->AddComponent<Counted>();
    if (layout == Layout::BusyRoots) {
      counted->InvokeRepeating([] {}, 1e6f, 1e6f);
      counted->StartRoutine(Counted::Wait());
    }
  }
  b.destroyer = SceneObject::Create("destroyer")->AddComponent<Destroyer>();
  World::Current().DontDestroyOnLoad(*b.destroyer->GetSceneObject());
  // Made as a game makes them: their first frame (Start) is part of the making.
  World::Current().Step();
  return b;
}

void TearDown(Teardown how, const Built& b) {
  World& world = World::Current();
  switch (how) {
    case Teardown::Shutdown:
      world.Shutdown();
      return;
    case Teardown::DestroyAllInAFrame:
    case Teardown::DestroyEveryOtherInAFrame: {
      int64_t step = how == Teardown::DestroyAllInAFrame ? 1 : 2;
      b.destroyer->act = [&] {
        for (int64_t i = 0; i < b.count; i += step) Destroy(At(b, i));
      };
      world.Step();
      return;
    }
    case Teardown::DestroyFrontFirstAtOnce:
      for (int64_t i = 0; i < b.count; ++i) world.DestroyImmediate(At(b, 0));
      return;
  }
}

void SceneTeardown(benchmark::State& state, Layout layout, Teardown how) {
  using Clock = std::chrono::steady_clock;
  const int64_t count = state.range(0);
  const int64_t expectedLeft = how == Teardown::DestroyEveryOtherInAFrame ? count / 2 : 0;
  double createSeconds = 0, teardownSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    Built built = Build(layout, count);
    auto made = Clock::now();
    if (Counted::live != count || Placed(built) != count) {
      state.SkipWithError("the objects were not all made");
      break;
    }
    if (layout == Layout::BusyRoots && (World::Current().Timers().Count() < static_cast<size_t>(count) ||
                                        World::Current().Routines().Count() < static_cast<size_t>(count))) {
      state.SkipWithError("the timers and routines were not all started");
      break;
    }
    TearDown(how, built);
    auto gone = Clock::now();
    // After a shutdown the parent is gone too, and the scenes must be empty.
    int64_t placedLeft = how == Teardown::Shutdown ? World::Current().ActiveScene().GetRootCount() +
                                                         World::Current().PersistentScene().GetRootCount()
                                                   : Placed(built);
    if (Counted::live != expectedLeft || placedLeft != expectedLeft) {
      state.SkipWithError(("expected " + std::to_string(expectedLeft) + " left, found " +
                           std::to_string(Counted::live) + " alive and " + std::to_string(placedLeft) + " placed")
                              .c_str());
      break;
    }
    double create = std::chrono::duration<double>(made - start).count();
    double teardown = std::chrono::duration<double>(gone - made).count();
    state.SetIterationTime(teardown);
    createSeconds += create;
    teardownSeconds += teardown;
    ResetRegistry::ResetAll();
    if (Counted::live != 0) {
      state.SkipWithError("objects outlived the world");
      break;
    }
  }
  auto iterations = static_cast<double>(state.iterations());
  state.counters["create_ms"] = 1000 * createSeconds / iterations;
  state.counters["teardown_ms"] = 1000 * teardownSeconds / iterations;
  state.counters["teardown_per_create"] = createSeconds > 0 ? teardownSeconds / createSeconds : 0;
}

void Register(const char* name, Layout layout, Teardown how) {
  benchmark::RegisterBenchmark(name, SceneTeardown, layout, how)
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Iterations(2)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// Registered before the shared main runs.
const bool kRegistered = [] {
  Register("RootsShutdown", Layout::Roots, Teardown::Shutdown);
  Register("ChildrenShutdown", Layout::Children, Teardown::Shutdown);
  Register("RootsDestroyAllInAFrame", Layout::Roots, Teardown::DestroyAllInAFrame);
  Register("ChildrenDestroyAllInAFrame", Layout::Children, Teardown::DestroyAllInAFrame);
  Register("ChildrenDestroyEveryOtherInAFrame", Layout::Children, Teardown::DestroyEveryOtherInAFrame);
  Register("RootsDestroyFrontFirstAtOnce", Layout::Roots, Teardown::DestroyFrontFirstAtOnce);
  Register("ChildrenDestroyFrontFirstAtOnce", Layout::Children, Teardown::DestroyFrontFirstAtOnce);
  Register("BusyRootsShutdown", Layout::BusyRoots, Teardown::Shutdown);
  Register("BusyRootsDestroyAllInAFrame", Layout::BusyRoots, Teardown::DestroyAllInAFrame);
  return true;
}();

}  // namespace
