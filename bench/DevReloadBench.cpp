// Save to screen in `vestan dev`: a one-line change of the script (the swatch colour) written
// while a headless dev session runs, timed until the new colour is on screen; next to it the
// loop without it: pack everything again and start the app again until the colour shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/render/Graphics.h"
#include "host/DevSession.h"
#include "host/HeadlessRun.h"
#include "tools/pack/Packer.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

const char* kScript = "Assets/App/Configs/script/TavroProject.dll.bytes";
const char* kColours[] = {"{0, 1, 0}", "{1, 0, 0}"};  // what the swatch shows after change i % 2

// A fresh copy of the small dev content in a temporary folder, with its script's swatch line.
struct Workspace {
  fs::path root;
  std::string script;
  Workspace() {
    root = fs::temp_directory_path() / ("vestan-dev-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(VESTAN_SOURCE_DIR) / "host" / "fixtures" / "dev-content", root / "content",
             fs::copy_options::recursive);
    std::ifstream in(root / "content" / kScript);
    std::stringstream text;
    text << in.rdbuf();
    script = text.str();
  }
  ~Workspace() { fs::remove_all(root); }
  // Writes the script with the swatch of change i.
  void Change(int i) const {
    std::string text = script;
    text.replace(text.find("{1, 0, 0}"), 9, kColours[i % 2]);
    std::ofstream(root / "content" / kScript, std::ios::trunc) << text;
  }
};

bool SwatchShows(const Engine::Texture2D& frame, int change) {
  Engine::Color c = frame.GetPixel(18, 40);
  bool green = change % 2 == 0;
  return std::abs(c.r - (green ? 0.f : 1.f)) < 0.05f && std::abs(c.g - (green ? 1.f : 0.f)) < 0.05f && c.b < 0.05f;
}

void BM_DevSaveToScreen(benchmark::State& state) {
  Engine::ResetRegistry::ResetAll();
  Engine::ScopedLogCapture quiet;
  Workspace work;
  Host::DevOptions options;
  options.content = work.root / "content";
  options.cache = work.root / "cache";
  options.run.home = work.root / "home";
  options.run.scene = "Game";
  options.run.frames = 0;
  options.run.width = 72;
  options.run.height = 128;
  options.paced = false;
  int change = -1;
  Steady::time_point saved;
  bool started = false;
  std::string failure;
  options.afterFrame = [&](int) {
    auto frame = Engine::Graphics::CaptureScreen();
    if (!started) {
      if (!SwatchShows(*frame, 1)) return true;  // the first start shows red
      started = true;
    } else {
      if (!SwatchShows(*frame, change)) {
        if (Steady::now() - saved < std::chrono::seconds(60)) return true;
        failure = "the changed script never showed";
        return false;
      }
      state.SetIterationTime(std::chrono::duration<double>(Steady::now() - saved).count());
    }
    if (!state.KeepRunning()) return false;
    ++change;
    saved = Steady::now();
    work.Change(change);
    return true;
  };
  Host::DevSession session(options);
  if (session.Run() != 0) failure = "the dev session failed: " + quiet->All();
  if (!failure.empty() || change < 1) state.SkipWithError(failure.empty() ? "no change was timed" : failure.c_str());
  state.counters["reloads"] = static_cast<double>(session.reports().size());
}
BENCHMARK(BM_DevSaveToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The loop before: pack everything into the output, start the app again, look at its picture.
void BM_PackAndStartAgain(benchmark::State& state) {
  Workspace work;
  int change = 0;
  for (auto _ : state) {
    work.Change(change);
    Engine::ResetRegistry::ResetAll();
    Engine::ScopedLogCapture quiet;
    Vestan::Pack::PackOptions pack;
    pack.contentDir = work.root / "content";
    pack.outputDir = work.root / "out";
    pack.seed = 1;
    Vestan::Pack::Packer(pack).Run();
    Host::RunOptions run;
    run.shipped = work.root / "out" / "shipped";
    run.home = work.root / "home";
    run.scene = "Game";
    run.noUpdate = true;
    run.frames = 4;
    run.width = 72;
    run.height = 128;
    run.screenshot = work.root / "shot.png";
    if (Host::RunHeadless(run) != 0) return state.SkipWithError(("the run failed: " + quiet->All()).c_str());
    std::ifstream in(run.screenshot, std::ios::binary);
    std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Engine::Texture2D shot(0, 0);
    if (!shot.LoadImage(png) || !SwatchShows(shot, change))
      return state.SkipWithError("the restarted app does not show the changed script");
    ++change;
  }
}
BENCHMARK(BM_PackAndStartAgain)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
