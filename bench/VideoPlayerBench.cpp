// Showing a 720 x 1280 H.264 clip at 30 frames per second (MPEG-4 Visual when ffmpeg has no
// H.264 encoder). Goals: under 2 ms of main-thread work per frame, and no frame dropped at
// speed 1 in a real-time run.
//   BM_ShowDueFrame      one frame update that takes a due frame into the texture (the
//                        decoder caught up beforehand, outside the timing)
//   BM_ShowAndUploadDueFrame  the same, with the picture then taken to the GPU as the renderer
//                        does before drawing it
//   BM_UploadFrame       the upload alone: one applied 720 x 1280 picture to the GPU
//   BM_CopyFrameAnchor   the anchor: one plain copy of a frame's bytes
//   BM_RealTimePlayback  the whole clip on the system clock, stepped at 60 Hz: mean and worst
//                        main-thread time of a frame step (99th percentile too), frames shown
//                        and dropped;
//                        /1 shows the picture full screen through a raw image, so each step
//                        uploads the due frame and draws it (the step ends as a swap would,
//                        with the frame before waited for; the GPU is then waited for outside
//                        its time). The worst steps are the
//                        one that opens the video (the texture takes its size) and the one
//                        that ends it (the decoder thread is joined)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "engine/video/VideoPlayer.h"

using namespace Engine;

namespace {

constexpr int kWidth = 720, kHeight = 1280, kFps = 30, kSeconds = 4;

struct Fixture {
  // The clip lies in the shipped folder: a player plays files of the content folders only.
  Fixture() : folder(std::filesystem::temp_directory_path() / ("vestan-bench-video-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder / "video");
    Paths::SetShippedFolder(folder);
    clip = folder / "video/clip.mp4";
    bool h264 = std::system("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") == 0;
    codec = h264 ? "libx264" : "mpeg4";
    std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + ":rate=" + std::to_string(kFps) + " -t " + std::to_string(kSeconds) + " -c:v " +
        codec + (h264 ? " -preset veryfast" : " -q:v 4") + " -pix_fmt yuv420p '" + clip.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot make the clip: %s\n", command.c_str());
      std::exit(1);
    }
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder, clip;
  std::string codec;
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

VideoPlayer* StartPlayer() {
  auto* player = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
  player->url = Data().clip.string();
  player->Play();
  return player;
}

// Waits until the GPU has done everything asked of it.
void WaitForGpu() { RenderTarget::Screen().ReadRGBA(0, 0, 1, 1); }

// A phone-sized screen filled by a raw image showing the player's picture.
SceneObject* ShowFullScreen(VideoPlayer* player) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  SceneObject* canvas = UIRect::CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* picture = UIRect::CreateObject("Picture", canvas->GetTransform());
  auto* rect = static_cast<UIRect*>(picture->GetTransform());
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  picture->AddComponent<RawImage>()->SetTexture(player->texture());
  return canvas;
}

void ShowDueFrames(benchmark::State& state, bool upload) {
  World::Current().SetClock(std::make_unique<ManualClock>(1.0 / kFps));  // a new frame due every step
  if (upload) GlContext::Ensure();
  VideoPlayer* player = StartPlayer();
  int64_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!player->isPlaying()) player->Play();
    player->WaitForDecoder();
    if (upload) WaitForGpu();
    int64_t before = player->frame();
    state.ResumeTiming();
    World::Current().Step();
    if (upload) TextureCache::Get(*player->texture());
    state.PauseTiming();
    if (player->frame() != before) ++shown;
    state.ResumeTiming();
  }
  state.counters["shown"] = static_cast<double>(shown);
  // The steps that restart the clip show nothing; most others must.
  if (shown * 2 < state.iterations()) state.SkipWithError("fewer than half the steps showed a frame");
  state.SetLabel(Data().codec + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight));
  World::Current().DestroyImmediate(player->GetSceneObject());
}

void BM_ShowDueFrame(benchmark::State& state) { ShowDueFrames(state, false); }
BENCHMARK(BM_ShowDueFrame)->Unit(benchmark::kMillisecond);

void BM_ShowAndUploadDueFrame(benchmark::State& state) { ShowDueFrames(state, true); }
BENCHMARK(BM_ShowAndUploadDueFrame)->Unit(benchmark::kMillisecond);

void BM_UploadFrame(benchmark::State& state) {
  GlContext::Ensure();
  Texture2D picture(kWidth, kHeight);
  TextureCache::Get(picture);  // the GL texture exists; each upload after replaces its pixels
  unsigned uploaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WaitForGpu();
    picture.Apply();
    state.ResumeTiming();
    uploaded = TextureCache::Get(picture);
  }
  if (uploaded == 0) state.SkipWithError("the picture has no GL texture");
}
BENCHMARK(BM_UploadFrame)->Unit(benchmark::kMillisecond);

void BM_CopyFrameAnchor(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 4, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrameAnchor)->Unit(benchmark::kMillisecond);

void BM_RealTimePlayback(benchmark::State& state) {
  using Steady = std::chrono::steady_clock;
  bool drawn = state.range(0) != 0;
  for (auto _ : state) {
    World::Current().SetClock(std::make_unique<SystemClock>());
    auto* player = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
    SceneObject* canvas = drawn ? ShowFullScreen(player) : nullptr;
    // The drawing context and programs are made before the video starts, as in a running game.
    World::Current().Step();
    if (drawn) WaitForGpu();
    player->url = Data().clip.string();
    player->Play();
    std::vector<double> costs;
    int64_t shown = 0;
    Steady::time_point next = Steady::now();
    while (player->isPlaying()) {
      int64_t before = player->frame();
      Steady::time_point begin = Steady::now();
      World::Current().Step();
      costs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - begin).count());
      if (player->frame() != before) ++shown;
      if (drawn) WaitForGpu();
      next += std::chrono::microseconds(1000000 / 60);
      std::this_thread::sleep_until(next);
    }
    double sum = 0;
    for (double c : costs) sum += c;
    state.counters["frames"] = static_cast<double>(player->frameCount());
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["dropped"] = static_cast<double>(player->droppedFrames());
    if (player->frameCount() == 0 || shown == 0) state.SkipWithError("the clip was not played");
    state.counters["mean_ms"] = costs.empty() ? 0 : sum / costs.size();
    std::sort(costs.begin(), costs.end());
    state.counters["p99_ms"] = costs.empty() ? 0 : costs[costs.size() * 99 / 100];
    state.counters["worst_ms"] = costs.empty() ? 0 : costs.back();
    World::Current().DestroyImmediate(player->GetSceneObject());
    if (canvas) World::Current().DestroyImmediate(canvas);
  }
  state.SetLabel(Data().codec + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " at " +
                 std::to_string(kFps) + " fps, speed 1" + (drawn ? ", drawn full screen" : ""));
}
BENCHMARK(BM_RealTimePlayback)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
