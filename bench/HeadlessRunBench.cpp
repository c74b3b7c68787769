// A long headless run: 3,000 frames of a 540 x 960 scene (a camera over 300 sprites, a canvas of
// 100 images and 40 text labels, one of them a frame counter changing every frame), next to its
// anchor, the same scene for 10 frames, run first in the same process. Peak resident memory is
// the process's own; the goal is the long run within 1.2 times the short one ("peak_over_10"),
// as each frame ends as a swap would and the driver holds one frame, not all of them. The time
// is milliseconds per frame.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "bench/BenchScene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"

using namespace Engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;

using BenchScene::Checker;
using BenchScene::Place;

// Builds the scene in the active world; returns the frame counter's label.
Text* BuildScene() {
  auto sheet = Checker(64);
  SceneObject* eye = SceneObject::Create("Camera");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto* camera = eye->AddComponent<Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(4.8f);
  for (int i = 0; i < 300; ++i) {
    SceneObject* o = SceneObject::Create("Sprite");
    o->GetTransform()->SetPosition({-2.5f + (i % 20) * 0.26f, -4.5f + (i / 20) * 0.6f, 0});
    o->AddComponent<SpriteRenderer>()->SetSprite(
        Sprite::Create(sheet, Rect(static_cast<float>((i % 4) * 16), 0, 16, 16), {0.5f, 0.5f}, 100));
  }
  SceneObject* canvasObject = UIRect::CreateObject("Canvas");
  canvasObject->AddComponent<Canvas>();
  Transform* root = canvasObject->GetTransform();
  for (int i = 0; i < 100; ++i) {
    UIRect* r = Place("Image", root, Rect(static_cast<float>((i % 10) * 54), static_cast<float>((i / 10) * 40), 48, 32));
    r->GetSceneObject()->AddComponent<Image>()->SetSprite(
        Sprite::Create(sheet, Rect(static_cast<float>((i % 2) * 32), 0, 32, 32)));
  }
  for (int i = 0; i < 40; ++i) {
    UIRect* r =
        Place("Label", root, Rect(static_cast<float>((i % 2) * 270), 420 + static_cast<float>((i / 2) * 24), 260, 22));
    auto* text = r->GetSceneObject()->AddComponent<Text>();
    text->SetText("Label " + std::to_string(i) + " of the long run");
    text->SetFontSize(16);
  }
  auto* counter = Place("Counter", root, Rect(0, 920, 540, 40))->GetSceneObject()->AddComponent<Text>();
  counter->SetFontSize(28);
  return counter;
}

double PeakResidentMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double shortRunPeakMiB = 0;

// One iteration is one frame; the frame counts come from the registrations below.
void BM_HeadlessFrames(benchmark::State& state) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  Text* counter = BuildScene();
  World& world = World::Current();
  world.Step();  // the first frame rasterises the glyphs and uploads the pictures
  uint64_t framesBefore = FrameRenderer::FrameCount();
  int frame = 0;
  for (auto _ : state) {
    counter->SetText("Frame " + std::to_string(++frame));
    world.Step();
  }
  uint64_t drawn = FrameRenderer::FrameCount() - framesBefore;
  uint64_t drawCalls = FrameRenderer::LastFrameDrawCalls();
  world.Shutdown();
  if (drawn != static_cast<uint64_t>(state.iterations()) || drawCalls == 0) {
    state.SkipWithError("the frames were not drawn");
    return;
  }
  double peak = PeakResidentMiB();
  if (state.range(0) == 10) shortRunPeakMiB = peak;
  state.counters["frames"] = static_cast<double>(drawn);
  state.counters["draw_calls"] = static_cast<double>(drawCalls);
  state.counters["peak_rss_MiB"] = peak;
  if (state.range(0) != 10 && shortRunPeakMiB > 0) state.counters["peak_over_10"] = peak / shortRunPeakMiB;
}

}  // namespace

// Wall time: llvmpipe draws on its own threads. The anchor is registered first so that it runs
// first: peak memory only grows.
BENCHMARK(BM_HeadlessFrames)->Arg(10)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeadlessFrames)->Arg(3000)->Iterations(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
