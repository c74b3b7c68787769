/*
 * Runs a content folder live: packs it, starts its scene and then, frame by frame, watches for
 * changes, packs again and reloads. Run owns the loop and gathers watcher events into a Pending
 * change; once that has settled, Reload packs, drops what was loaded and boots the scene again,
 * and FinishReport prints the outcome when it is on screen. State carries the watcher, the error
 * overlay and the open report between frames. A failure during a reload is logged and the loop
 * goes on, so the next save can mend it.
 */
#include "host/DevSession.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "host/ContentWatcher.h"
#include "host/ErrorOverlay.h"
#include "host/LocalContent.h"
#include "host/WindowEvents.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/script/Game.h"
#include "tools/pack/PackError.h"
#include "tools/pack/Packer.h"

namespace Host {

namespace fs = std::filesystem;
using Engine::Log;
using Clock = std::chrono::system_clock;

namespace {
// The same seed on every run: an unchanged pack has unchanged bytes and can be kept.
constexpr uint64_t kDevSeed = 1;
// A script that has not started after this many frames has failed (its error is on screen).
constexpr int kFramesToStart = 30;

double MillisecondsSince(Clock::time_point then) {
  return std::chrono::duration<double, std::milli>(Clock::now() - then).count();
}

// When the file was saved, by its time of change; none for a file that is gone.
std::optional<Clock::time_point> SavedAt(const fs::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return std::nullopt;
  // File times count from the Unix epoch like the system clock, which is why this code measures
  // saves with that clock rather than a steady one.
  auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since));
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}
}  // namespace

// A change seen but not handled yet (it may still be settling), and a reload not yet on screen.
struct DevSession::Pending {
  // Paths relative to the content folder, in the order first seen and each listed once.
  std::vector<std::string> files;
  // Written since the change began: one of them gone by now was an editor's temporary file.
  std::set<std::string> written;
  // lastSeen moves with each event and decides when the change has settled; firstSeen is the
  // fallback for the time of the save.
  Clock::time_point firstSeen, lastSeen;
};

struct DevSession::State {
  // Empty until Run has finished the first pack.
  std::optional<ContentWatcher> watcher;
  ErrorOverlay overlay;
  Pending pending;
  // The reload waiting for its first frame on screen.
  bool reporting = false;
  Change reloading = Change::None;
  std::string what;
  Clock::time_point savedAt;
  int framesSince = 0;
};

DevSession::DevSession(DevOptions options) : options_(std::move(options)), state_(std::make_unique<State>()) {
  // The cache is settled first because the default home and the shipped folder are both derived
  // from it.
  if (options_.cache.empty()) options_.cache = DefaultCache(options_.content);
  if (options_.run.home.empty()) options_.run.home = options_.cache / "home";
  shipped_ = options_.cache / "out" / "shipped";
}

// Defined here, where State is a complete type, as the unique_ptr needs to delete it.
DevSession::~DevSession() = default;

fs::path DevSession::DefaultCache(const fs::path& content) {
  fs::path folder = fs::absolute(content).lexically_normal();
  // A trailing slash leaves an empty file name: "/work/demo/" becomes "/work/demo", which gives
  // "/work/.vestan-dev/demo". The cache thus lies beside the content folder, not in it.
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder.parent_path() / ".vestan-dev" / folder.filename();
}

// Decides how much a changed path needs: "Assets/main.lua" is Script, "Assets/icon.png" is Scene
// and "notes.txt" is None. Reload takes the maximum over all files, so Script must compare greater
// than Scene, and Scene greater than None.
DevSession::Change DevSession::Classify(const std::string& path) {
  if (path == "." || path == "pack.json") return Change::Script;  // anything may have changed
  // The code image: the project's Lua source, or its older name.
  if (path.starts_with("Assets/"))
    return path.ends_with(".lua") || path.ends_with(".dll.bytes") ? Change::Script : Change::Scene;
  if (path.starts_with("Shipped/")) return Change::Scene;
  return Change::None;
}

std::string DevSession::OverlayMessage() const { return state_->overlay.Message(); }

void DevSession::Report(std::string line) {
  std::printf("%s\n", line.c_str());
  // Flushed at once, so the line also appears promptly when the output goes to a pipe.
  std::fflush(stdout);
  reports_.push_back(std::move(line));
}

bool DevSession::Pack(std::string& packed) {
  Vestan::Pack::PackOptions pack;
  pack.contentDir = options_.content;
  pack.outputDir = options_.cache / "out";
  pack.seed = kDevSeed;
  pack.reuseUnchangedPacks = true;
  // The host has every type linked: its documents are checked here, not through the module.
  App::ShellTypes::RegisterAll();
  pack.checkDocument = Vestan::Pack::DocumentValidator::InProcess();
  try {
    auto summary = Vestan::Pack::Packer(pack).Run();
    std::vector<std::string> written;
    for (const auto& p : summary.packs)
      if (!p.reused) written.push_back(p.file);
    // With three packs of which one was written, the text reads "packed a.pack (kept 2 of 3)".
    packed = written.empty() ? "no pack changed" : "packed " + Join(written);
    if (written.size() < summary.packs.size())
      packed += " (kept " + std::to_string(summary.packs.size() - written.size()) + " of " +
                std::to_string(summary.packs.size()) + ")";
    return true;
  } catch (const std::exception& e) {
    Log::ErrorFormat("[dev] The content does not pack: {0}", e.what());
    packed = "not packed";
    return false;
  }
}

// Handles one settled change. The report is filled in before the pack's result is looked at, so a
// failed pack is reported too, while the running game is left untouched.
void DevSession::Reload(const Pending& pending) {
  State& s = *state_;
  Change change = Change::None;
  std::vector<std::string> files, shown;
  Clock::time_point savedAt = pending.firstSeen;
  for (const auto& file : pending.files) {
    Change c = Classify(file);
    std::error_code ec;
    // A file written during the change and gone by now is skipped; one that is gone without having
    // been written counts as a real deletion and still causes a reload.
    if (c == Change::None || (pending.written.count(file) && !fs::exists(options_.content / file, ec))) continue;
    files.push_back(file);
    change = std::max(change, c);
    // The earliest save wins. A deleted file has no time, so firstSeen stands for it.
    if (auto at = SavedAt(options_.content / file); at && *at < savedAt) savedAt = *at;
    if (shown.size() < 3) shown.push_back(file);
  }
  if (change == Change::None) return;
  // Five files show as three names and "and 2 more".
  if (files.size() > shown.size()) shown.push_back("and " + std::to_string(files.size() - shown.size()) + " more");

  // Cleared before packing, so errors of the last attempt go and those of this one stay.
  s.overlay.Clear();
  std::string packed;
  const bool good = Pack(packed);
  s.what = std::string(change == Change::Script ? "script" : "content") + " changed (" + Join(shown) + "): " + packed;
  s.savedAt = savedAt;
  s.reloading = change;
  s.reporting = true;
  s.framesSince = 0;
  if (!good) return;  // the game goes on as it was, with the reason on screen

  auto& world = Engine::World::Current();
  if (change == Change::Script) {
    if (Vestan::Game* game = Vestan::Game::sharedGame.Get()) {
      // The state has to be taken before the game object is destroyed; it waits in reloadState for
      // the next boot. A game that returns none leaves reloadState as it was.
      if (auto kept = game->KeepStateForReload()) Vestan::Game::reloadState = std::move(kept);
      world.DestroyImmediate(game->GetSceneObject());
    }
    // The boot of the scene below makes a fresh domain; the old one goes with its scene.
    Vestan::Game::sharedGame = nullptr;
    Vestan::Game::appdomain.reset();
  }
  // The loaded bundles and both caches are emptied before mounting, so that the scene is built
  // from the new packs and not from assets kept in memory.
  Vestan::Core::AssetBundleLoader::Instance().UnLoadAll(std::nullopt, true);
  Vestan::Core::Loader::tempCache.clear();
  Vestan::Core::Loader::cacheSpriteAtlas.clear();
  try {
    LocalContent::Mount();
    world.LoadSceneNow(options_.run.scene);
  } catch (const std::exception& e) {
    Log::ErrorFormat("[dev] Cannot load the scene '{0}' again: {1}", options_.run.scene, e.what());
  }
}

// After each frame: a reload is on screen once its scene has drawn a frame, and for a script
// once the new bridge exists (or its start has failed).
void DevSession::FinishReport() {
  State& s = *state_;
  if (!s.reporting) return;
  ++s.framesSince;
  // A script reload waits until the new game exists, an error is showing or 30 frames have passed.
  // A scene reload is reported after its first frame.
  if (s.reloading == Change::Script && !Vestan::Game::sharedGame.Get() && s.overlay.Empty() &&
      s.framesSince < kFramesToStart)
    return;
  s.reporting = false;
  char took[64];
  // Counted from the save, so the time includes the wait for settling and the packing.
  std::snprintf(took, sizeof took, "%.0f ms", MillisecondsSince(s.savedAt));
  std::string outcome = s.overlay.Empty() ? "on screen " : "errors on screen ";
  Report("[dev] " + s.what + "; " + outcome + took + " after the save");
}

int DevSession::Run() {
  State& s = *state_;
  const RunOptions& run = options_.run;
  std::error_code ec;
  if (!fs::is_regular_file(options_.content / "pack.json", ec)) {
    Log::ErrorFormat("The content folder {0} holds no pack.json", options_.content.string());
    return 1;
  }
  fs::create_directories(options_.cache, ec);
  if (!run.captureFolder.empty()) fs::create_directories(run.captureFolder, ec);
  const auto packStart = Clock::now();
  std::string packed;
  // There is no running game to fall back on yet, so a first pack that fails ends the command,
  // unlike one during a reload.
  if (!Pack(packed)) return 1;
  std::printf("[dev] %s into %s in %.0f ms\n", packed.c_str(), (options_.cache / "out").string().c_str(),
              MillisecondsSince(packStart));
  try {
    s.watcher.emplace(options_.content, options_.cache);
    Engine::Paths::SetShippedFolder(shipped_);
    Engine::Paths::SetHome(run.home);
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot start: {0}", e.what());
    return 1;
  }
  if (!StartDrawing(run)) return 1;
  App::ShellTypes::RegisterAll();

  auto& world = Engine::World::Current();
  // A window follows real time; a headless run moves by one fixed frame length per step.
  if (run.window)
    world.SetClock(std::make_unique<Engine::SystemClock>());
  else
    world.SetClock(std::make_unique<Engine::ManualClock>(1.0 / run.framesPerSecond));
  world.SetSceneSource(Engine::Document::SceneFolder(shipped_ / "scenes", &Vestan::Core::Loader::ResolveTemplateAsset));
  auto pause =
      Engine::Application::AddPauseListener([](bool paused) { Engine::World::Current().SetApplicationPaused(paused); });
  Engine::Application::SetPlaying(true);
  try {
    LocalContent::Mount();
    world.LoadSceneNow(run.scene);
  } catch (const std::exception& e) {
    // Not fatal: the loop still starts, and a later change can load the scene again.
    Log::ErrorFormat("Cannot start the scene '{0}': {1}", run.scene, e.what());
  }
  std::printf("[dev] running scene '%s'; watching %s for changes\n", run.scene.c_str(),
              options_.content.string().c_str());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  int frame = 0, captured = 0;
  double nextCapture = 0;
  bool written = true;
  for (; (run.frames <= 0 || frame < run.frames) && !Engine::Application::quitRequested(); ++frame) {
    if (run.window) WindowEvents::Pump(run.width, run.height);
    // Asked again because pumping the window's events may have requested the end.
    if (Engine::Application::quitRequested()) break;
    // Each frame is due at a time counted from the start, so delays do not add up: at 30 frames
    // per second, frame 60 waits until 2 seconds after it. Without pacing the frames run as fast
    // as they can.
    if (!run.window && options_.paced)
      std::this_thread::sleep_until(start + std::chrono::duration<double>(frame / run.framesPerSecond));

    for (auto& event : s.watcher->Poll()) {
      if (s.pending.files.empty()) s.pending.firstSeen = Clock::now();
      s.pending.lastSeen = Clock::now();
      if (event.written) s.pending.written.insert(event.path);
      if (std::find(s.pending.files.begin(), s.pending.files.end(), event.path) == s.pending.files.end())
        s.pending.files.push_back(std::move(event.path));
    }
    // Each new event restarts the wait, so a save that touches several files is handled as one
    // change.
    if (!s.pending.files.empty() &&
        std::chrono::duration<double>(Clock::now() - s.pending.lastSeen).count() >= options_.settleSeconds) {
      // Moved out and emptied before the reload, so later events begin a new change.
      Pending change = std::move(s.pending);
      s.pending = {};
      Reload(change);
    }
    // Shown before the step, so errors from a reload just above are drawn in this very frame.
    s.overlay.Show();
    world.Step();
    FinishReport();

    // The small margin allows for rounding: the sum of many frame lengths can fall just short of
    // the exact time and would otherwise put the picture off by a frame.
    if (!run.captureFolder.empty() && world.GetClock().Realtime() + 1e-9 >= nextCapture) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", ++captured);
      // WritePicture stands first, so one failed picture does not stop the later ones from being
      // written, yet still makes the exit code 1.
      written = WritePicture(run.captureFolder / name) && written;
      // Advanced from the planned time, not the actual one, so the spacing does not drift.
      nextCapture += run.captureEvery;
    }
    if (options_.afterFrame && !options_.afterFrame(frame)) {
      ++frame;
      break;
    }
  }
  if (!run.screenshot.empty()) {
    // One more frame is drawn for the picture, with the overlay as it stands at the end.
    s.overlay.Show();
    world.Step();
    written = WritePicture(run.screenshot) && written;
  }
  world.Shutdown();
  Engine::Application::SetPlaying(false);
  Engine::Application::RemoveListener(pause);
  return written ? 0 : 1;
}

}  // namespace Host
