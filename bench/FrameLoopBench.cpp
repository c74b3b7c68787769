// Frame loop cost: 10,000 behaviours with an empty Update, next to 10,000 plain virtual calls;
// and 10,000 routines each waiting one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"

using namespace Engine;

// Calls made, so a run shows it did its work; both loops count alike.
int64_t calls = 0;

// Outside the unnamed namespace and built without devirtualisation, so the loop makes real
// virtual calls.
struct PlainBase {
  // The virtual destructor matters because the loop's vector owns each Plain through a PlainBase
  // pointer.
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct Plain : PlainBase {
  void Update() override {
    ++calls;
    benchmark::ClobberMemory();
  }
};

namespace {

constexpr int kCount = 10000;

struct Empty : Behaviour {
  static constexpr std::string_view TypeName = "BenchEmpty";
  void Update() override {
    ++calls;
    benchmark::ClobberMemory();
  }
};

// Fails the run unless every item was called once an iteration.
void CheckCalls(benchmark::State& state, int64_t before) {
  if (calls - before != state.iterations() * kCount) state.SkipWithError("not every item was called each frame");
}

void PlainVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> items;
  for (int i = 0; i < kCount; ++i) items.push_back(std::make_unique<Plain>());
  int64_t before = calls;
  for (auto _ : state)
    for (auto& p : items) p->Update();
  CheckCalls(state, before);
  state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FrameWithEmptyBehaviours(benchmark::State& state) {
  for (int i = 0; i < kCount; ++i) SceneObject::Create("o")->AddComponent<Empty>();
  World& world = World::Current();
  world.Step();  // Start hooks
  int64_t before = calls;
  for (auto _ : state) world.Step();
  CheckCalls(state, before);
  state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ResetRegistry::ResetAll();
}

Routine WaitForever() {
  for (;;) {
    co_await NextFrame{};
    ++calls;
  }
}

void RoutineResume(benchmark::State& state) {
  auto* host = SceneObject::Create("host")->AddComponent<Empty>();
  for (int i = 0; i < kCount; ++i) host->StartRoutine(WaitForever());
  World& world = World::Current();
  host->SetEnabled(true);
  world.Step();  // Start hooks; the routines wait from here
  int64_t before = calls;
  for (auto _ : state) world.Step();
  // The host's own Update is called too.
  calls -= state.iterations();
  CheckCalls(state, before);
  state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ResetRegistry::ResetAll();
}

}  // namespace

BENCHMARK(PlainVirtualLoop);
BENCHMARK(FrameWithEmptyBehaviours);
BENCHMARK(RoutineResume);
