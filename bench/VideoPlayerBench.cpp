// Showing a 720 x 1280 H.264 clip at 30 frames per second (MPEG-4 Visual when ffmpeg has no
// H.264 encoder). Goals: under 2 ms of main-thread work per frame, and no frame dropped at
// speed 1 in a real-time run.
//   BM_ShowDueFrame      one frame update that takes a due frame into the texture (the
//                        decoder caught up beforehand, outside the timing)
//   BM_CopyFrameAnchor   the anchor: one plain copy of a frame's bytes
//   BM_RealTimePlayback  the whole clip on the system clock, stepped at 60 Hz: mean and worst
//                        main-thread time of a frame step (99th percentile too), frames dropped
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
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/video/VideoPlayer.h"

using namespace Engine;

namespace {

constexpr int kWidth = 720, kHeight = 1280, kFps = 30, kSeconds = 4;

struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / ("vestan-bench-video-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    clip = folder / "clip.mp4";
    bool h264 = std::system("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") == 0;
    codec = h264 ? "libx264" : "mpeg4";
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" +
                          std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=" + std::to_string(kFps) +
                          " -t " + std::to_string(kSeconds) + " -c:v " + codec +
                          (h264 ? " -preset veryfast" : " -q:v 4") + " -pix_fmt yuv420p '" + clip.string() + "'";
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

void BM_ShowDueFrame(benchmark::State& state) {
  World::Current().SetClock(std::make_unique<ManualClock>(1.0 / kFps));  // a new frame due every step
  VideoPlayer* player = StartPlayer();
  int64_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!player->isPlaying()) player->Play();
    player->WaitForDecoder();
    int64_t before = player->frame();
    state.ResumeTiming();
    World::Current().Step();
    state.PauseTiming();
    if (player->frame() != before) ++shown;
    state.ResumeTiming();
  }
  state.counters["shown"] = static_cast<double>(shown);
  state.SetLabel(Data().codec + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight));
  World::Current().DestroyImmediate(player->GetSceneObject());
}
BENCHMARK(BM_ShowDueFrame)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) {
    World::Current().SetClock(std::make_unique<SystemClock>());
    VideoPlayer* player = StartPlayer();
    std::vector<double> costs;
    Steady::time_point next = Steady::now();
    while (player->isPlaying()) {
      Steady::time_point begin = Steady::now();
      World::Current().Step();
      costs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - begin).count());
      next += std::chrono::microseconds(1000000 / 60);
      std::this_thread::sleep_until(next);
    }
    double sum = 0;
    for (double c : costs) sum += c;
    state.counters["frames"] = static_cast<double>(player->frameCount());
    state.counters["dropped"] = static_cast<double>(player->droppedFrames());
    state.counters["mean_ms"] = costs.empty() ? 0 : sum / costs.size();
    std::sort(costs.begin(), costs.end());
    state.counters["p99_ms"] = costs.empty() ? 0 : costs[costs.size() * 99 / 100];
    state.counters["worst_ms"] = costs.empty() ? 0 : costs.back();
    World::Current().DestroyImmediate(player->GetSceneObject());
  }
  state.SetLabel(Data().codec + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " at " +
                 std::to_string(kFps) + " fps, speed 1");
}
BENCHMARK(BM_RealTimePlayback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
