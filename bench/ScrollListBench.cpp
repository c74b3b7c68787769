// Scroll cost of the recycling list: one line per step through a list of 1,000 and of 100,000
// items in a viewport of ten lines, with the pool size next to the slots of the fill range.
// The step is the list's own work on a scroll-position change (and one frame of the whole
// world, for scale); the cost should not depend on the item count.
#include <benchmark/benchmark.h>

#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIRect.h"
#include "shell/ui/ScrollList.h"
#include "shell/views/Trigger.h"

using namespace Engine;
using Vestan::UI::ScrollList;

namespace {

UIRect* Rect(SceneObject* o, Vector2 anchor, Vector2 pivot, Vector2 size) {
  auto* r = static_cast<UIRect*>(o->GetTransform());
  r->SetAnchorMin(anchor);
  r->SetAnchorMax(anchor);
  r->SetPivot(pivot);
  r->SetSizeDelta(size);
  r->SetAnchoredPosition({0, 0});
  return r;
}

// A list of count items, 100 pixels high, in a 1000-pixel viewport: ten lines.
struct Bench {
  ScrollList* list = nullptr;
  UIRect* content = nullptr;
  int renders = 0;

  explicit Bench(int count) {
    SceneObject* canvas = UIRect::CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* object = UIRect::CreateObject("List", canvas->GetTransform());
    object->SetActive(false);
    Rect(object, {0.5f, 0.5f}, {0.5f, 0.5f}, {1080, 1000});
    SceneObject* viewport = UIRect::CreateObject("Viewport", object->GetTransform());
    Rect(viewport, {0.5f, 0.5f}, {0.5f, 0.5f}, {1080, 1000});
    content = Rect(UIRect::CreateObject("Content", viewport->GetTransform()), {0, 1}, {0, 1}, {1080, 0});
    UIRect* item = Rect(UIRect::CreateObject("Item", viewport->GetTransform()), {0, 1}, {0, 1}, {1080, 100});
    item->GetSceneObject()->AddComponent<Image>();
    item->GetSceneObject()->AddComponent<Vestan::Trigger>()->data = "item";
    auto* scroll = object->AddComponent<ScrollRect>();
    scroll->SetViewport(static_cast<UIRect*>(viewport->GetTransform()));
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    scroll->SetInertia(false);
    list = object->AddComponent<ScrollList>();
    list->itemRenderer = item;
    list->num = count;
    list->handleRenderer.Add([this](int, SceneObject*) { ++renders; });
    object->SetActive(true);
    World::Current().Step();
  }

  int Slots() const { return (list->lineShowCount + 2) * list->lineLength; }

  // Fails the run unless the list laid out items and the walk brought new ones in.
  void Check(benchmark::State& state, int rendersBefore) const {
    if (list->items.empty() || renders <= rendersBefore) state.SkipWithError("the list showed no items");
  }
};

// Back and forth over lines 10 to 900, one line per step.
struct Walk {
  int line = 10;
  int direction = 1;
  float Next() {
    if (line >= 900 || line <= 10) direction = line >= 900 ? -1 : 1;
    line += direction;
    return 100.0f * line;
  }
};

void ScrollStep(benchmark::State& state) {
  {
    Bench bench(static_cast<int>(state.range(0)));
    Walk walk;
    int rendersBefore = bench.renders;
    for (auto _ : state) {
      bench.content->SetAnchoredPosition({0, walk.Next()});
      bench.list->OnValueChanged({});
    }
    bench.Check(state, rendersBefore);
    state.counters["pool"] = static_cast<double>(bench.list->items.size());
    state.counters["slots"] = bench.Slots();
    state.counters["renders_per_step"] = static_cast<double>(bench.renders) / static_cast<double>(state.iterations());
  }
  ResetRegistry::ResetAll();
}

// The same step seen through a whole frame: the scroll view notices the move in its late update.
void ScrollFrame(benchmark::State& state) {
  {
    Bench bench(static_cast<int>(state.range(0)));
    Walk walk;
    World& world = World::Current();
    int rendersBefore = bench.renders;
    for (auto _ : state) {
      bench.content->SetAnchoredPosition({0, walk.Next()});
      world.Step();
    }
    bench.Check(state, rendersBefore);
    state.counters["pool"] = static_cast<double>(bench.list->items.size());
    state.counters["slots"] = bench.Slots();
  }
  ResetRegistry::ResetAll();
}

}  // namespace

BENCHMARK(ScrollStep)->Arg(1000)->Arg(100000);
BENCHMARK(ScrollFrame)->Arg(1000)->Arg(100000);
