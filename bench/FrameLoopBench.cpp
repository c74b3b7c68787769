// Frame loop cost: 10,000 behaviours with an empty Update, next to 10,000 plain virtual calls;
// and 10,000 routines each waiting one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"

using namespace Engine;

// Outside the unnamed namespace and built without devirtualisation, so the loop makes real
// virtual calls.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct Plain : PlainBase {
  void Update() override { benchmark::ClobberMemory(); }
};

namespace {

constexpr int kCount = 10000;

struct Empty : Behaviour {
  static constexpr std::string_view TypeName = "BenchEmpty";
  void Update() override { benchmark::ClobberMemory(); }
};

void PlainVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> items;
  for (int i = 0; i < kCount; ++i) items.push_back(std::make_unique<Plain>());
  for (auto _ : state)
    for (auto& p : items) p->Update();
  state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FrameWithEmptyBehaviours(benchmark::State& state) {
  for (int i = 0; i < kCount; ++i) SceneObject::Create("o")->AddComponent<Empty>();
  World& world = World::Current();
  world.Step();  // Start hooks
  for (auto _ : state) world.Step();
  state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ResetRegistry::ResetAll();
}

Routine WaitForever() {
  for (;;) co_await NextFrame{};
}

void RoutineResume(benchmark::State& state) {
  auto* host = SceneObject::Create("host")->AddComponent<Empty>();
  for (int i = 0; i < kCount; ++i) host->StartRoutine(WaitForever());
  World& world = World::Current();
  host->SetEnabled(true);
  for (auto _ : state) world.Step();
  state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ResetRegistry::ResetAll();
}

}  // namespace

BENCHMARK(PlainVirtualLoop);
BENCHMARK(FrameWithEmptyBehaviours);
BENCHMARK(RoutineResume);
BENCHMARK_MAIN();
