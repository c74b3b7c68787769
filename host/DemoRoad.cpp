/*
 * Plays the packed demo from start to end and records what was seen. Run copies the content to a
 * work folder, serves the remote part from a loopback server, points the manifests at it and sets
 * up the engine. With the window option it then hands over to RunHeadless; otherwise it boots the
 * Start scene on a manual clock and taps through the game, each step adding a result and a picture
 * to the summary. The helpers find objects by path, turn them into screen points and run frames.
 * Setup failures throw, while a failing step is recorded, and only a failed boot ends the tour
 * early.
 */
#include "host/DemoRoad.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/document/Document.h"
#include "engine/input/InputSimulator.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "engine/video/VideoPlayer.h"
#include "host/FrameCapture.h"
#include "host/HeadlessRun.h"
#include "host/StaticServer.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/manifest/UpdateData.h"
#include "shell/script/ExternalInterface.h"
#include "shell/script/Game.h"
#include "shell/support/CameraBlur.h"
#include "shell/support/Window.h"
#include "shell/ui/ScrollList.h"
#include "tools/pack/ManifestSigner.h"

namespace Host {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Engine::SceneObject;
using Engine::World;

namespace {

// Half of the scenes' 1080x1920 layout each way, so the shape is the same. Both the window and the
// headless screen use this size.
constexpr int kScreenWidth = 540;
constexpr int kScreenHeight = 960;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Read in binary mode, so the bytes come through unchanged; an empty file gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // This test also catches a file that could not be opened, because the stream then stays in its
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A folder of its own under the system's temp folder, removed with what is in it.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = (fs::temp_directory_path() / "vestan-demo.XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder, so the pattern must
    // be a writable string and holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a work folder under " + fs::temp_directory_path().string());
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    // The error_code form is used because a destructor must not throw; a folder that cannot be
    // removed is left behind.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What the demo server sent, from its request lines ("GET /path 200 N").
class ServerTally {
 public:
  // Adds one request line to the totals. "GET /a.pack 200 1000" followed by "GET /a.pack 206 500"
  // gives 1500 bytes and one file. A line without a readable status leaves it at 0 and is not
  // counted, nor is a manifest, whose name has neither ending.
  void Line(const std::string& line) {
    std::istringstream in(line);
    std::string method, path;
    int status = 0;
    long long bytes = 0;
    in >> method >> path >> status >> bytes;
    std::lock_guard lock(mutex_);
    if ((status == 200 || status == 206) && (path.ends_with(".pack") || path.ends_with(".des"))) {
      packBytes_ += bytes;
      if (status == 200) ++packFiles_;  // a 206 continues a file begun before
    }
  }
  long long PackBytes() const {
    std::lock_guard lock(mutex_);
    return packBytes_;
  }
  int PackFiles() const {
    std::lock_guard lock(mutex_);
    return packFiles_;
  }

 private:
  // Guards both totals, so lines can be counted while another thread reads them; mutable because
  // the const getters lock it too.
  mutable std::mutex mutex_;
  long long packBytes_ = 0;
  int packFiles_ = 0;
};

// An object below a root object ("Canvas/MainView/List"), also an inactive one.
SceneObject* Ui(const std::string& path) {
  // "Canvas/MainView/List" is split into the root "Canvas" and the path "MainView/List" below it.
  // A path without a slash finds nothing and throws, so callers get an object or an exception,
  // never null.
  size_t slash = path.find('/');
  SceneObject* root = SceneObject::Find(path.substr(0, slash));
  Engine::Transform* t =
      root && slash != std::string::npos ? root->GetTransform()->Find(path.substr(slash + 1)) : nullptr;
  if (!t) throw std::runtime_error("no UI object " + path);
  return t->GetSceneObject();
}

std::string TextOf(const std::string& path) {
  // A missing object throws in Ui, while an object without a Text component gives an empty string.
  auto* text = Ui(path)->GetComponent<Engine::Text>();
  return text ? text->GetText() : std::string();
}

// A point of an object's rectangle on the screen, as fractions of its width and height.
Engine::Vector2 PointOf(const std::string& path, float fx = 0.5f, float fy = 0.5f) {
  auto* rect = dynamic_cast<Engine::UIRect*>(Ui(path)->GetTransform());
  if (!rect) throw std::runtime_error(path + " has no UI rectangle");
  Engine::Canvas* canvas = rect->GetSceneObject()->GetComponentInParent<Engine::Canvas>();
  // An object on a nested canvas is measured against the outermost one, whose transform and scale
  // factor are used below.
  if (canvas) canvas = canvas->GetRootCanvas();
  if (!canvas) throw std::runtime_error(path + " is on no canvas");
  Engine::Vector3 corners[4];
  rect->GetWorldCorners(corners);
  Engine::Vector3 world;
  // Corners 0 and 2 are opposite each other. With x from -100 to 100, an fx of 0.5 gives 0. Depth
  // follows fy together with the height.
  world.x = corners[0].x + (corners[2].x - corners[0].x) * fx;
  world.y = corners[0].y + (corners[2].y - corners[0].y) * fy;
  world.z = corners[0].z + (corners[2].z - corners[0].z) * fy;
  // From the root canvas's plane to the screen: overlay canvases lie on the screen, camera ones
  // in front of their camera.
  Engine::Vector3 local = canvas->GetTransform()->InverseTransformPoint(world);
  // A scale factor that is not positive counts as 1. The result is moved from the canvas's centre
  // to the screen's origin: a local x of 120 at scale 0.5 on a screen 540 wide becomes 60 + 270 =
  // 330.
  float scale = canvas->GetScaleFactor() > 0 ? canvas->GetScaleFactor() : 1;
  return {local.x * scale + Engine::Screen::width() / 2.0f, local.y * scale + Engine::Screen::height() / 2.0f};
}

Engine::Vector2 CenterOf(const std::string& path) { return PointOf(path); }

void Frames(int n) {
  // On the tour's manual clock each step is a sixtieth of a second, so 30 frames are half a second
  // of game time, however long they take to run.
  for (int i = 0; i < n; ++i) World::Current().Step();
}

// Runs frames (letting the network work between them) until done() or the time is up.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  // The limit is wall time, not frame time. done() is tested before the first frame and ahead of
  // the deadline, so a condition met by the last frame still counts, even when that frame ended
  // late.
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::string Rewritten(const fs::path& manifest, const std::string& base, const Vestan::Pack::ManifestSigner* signer) {
  App::UpdateData data = App::UpdateData::Parse(ReadFile(manifest), manifest.string());
  data.downloadRoot = base;
  data.updateURL = base + "update.txt";
  // Signing comes after both addresses are set, so the signature is made over the manifest as it
  // will be written. A null signer leaves whatever signature the manifest had. The base must end
  // in a slash, because the file name is appended directly.
  if (signer) signer->Sign(data);
  return data.ToJson(2);
}

}  // namespace

bool DemoRoad::Summary::Ok() const {
  // A run that recorded no step has shown nothing and does not count as a success.
  if (steps.empty()) return false;
  for (const Step& s : steps)
    if (!s.done) return false;
  return true;
}

// Called before Run sets up paths, types and the bridge, and again when the demo ends, so state
// from before does not reach the demo and the demo's own does not outlive it.
void DemoRoad::ResetEngine() const {
  Engine::ResetRegistry::ResetAll();
  if (!options_.console) return;
  Engine::Log::SetConsoleEnabled(false);
  Engine::Log::AddSink(options_.console);
}

DemoRoad::Summary DemoRoad::Run() {
  const fs::path shipped = options_.content / "shipped", remote = options_.content / "remote";
  const fs::path& key = options_.key;
  for (const fs::path& p : {shipped / "update.txt", remote / "update.txt", key}) {
    if (!fs::exists(p))
      throw std::runtime_error("no demo content at " + options_.content.string() + " (missing " + p.string() +
                               "); build it first");
  }

  // The demo's addresses are known only once the server has its port: the copies here get
  // them, and the server's manifest is signed again with the demo's own key.
  WorkFolder work;
  // The packed demo itself is never changed, only these copies. The work folder is declared before
  // the server and so outlives it, which matters because the server reads from it.
  fs::copy(shipped, work.path() / "shipped", fs::copy_options::recursive);
  fs::copy(remote, work.path() / "remote", fs::copy_options::recursive);
  // Declared before the server because the server's callback holds a reference to it.
  ServerTally tally;
  StaticServer server(work.path() / "remote", [&tally](const std::string& line) { tally.Line(line); });
  server.Start();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
  auto signer = Vestan::Pack::ManifestSigner::FromKeyFile(key);
  WriteFile(work.path() / "remote/update.txt", Rewritten(work.path() / "remote/update.txt", base, &signer));
  // The shipped copy gets the new addresses but no new signature, unlike the manifest that the
  // server sends.
  WriteFile(work.path() / "shipped/update.txt", Rewritten(work.path() / "shipped/update.txt", base, nullptr));

  Summary summary;
  summary.shippedVersion = App::UpdateData::Parse(ReadFile(shipped / "update.txt")).version.value_or("");
  // A fresh home lies inside the work folder and disappears with it; a named one is outside and
  // stays.
  const fs::path home = options_.home.empty() ? work.path() / "home" : options_.home;
  // A kept home remembers the last run's server in its installed manifest: point it here.
  // One that does not read is left for the app, which ignores it.
  if (fs::exists(home / "data/update.txt")) {
    // Only UpdateDataError is passed over; a runtime_error from ReadFile or WriteFile still ends
    // the run.
    try {
      WriteFile(home / "data/update.txt", Rewritten(home / "data/update.txt", base, &signer));
    } catch (const App::UpdateDataError&) {}
  }
  std::error_code ec;
  // A folder that exists already is no error here.
  fs::create_directories(options_.out, ec);
  if (ec) throw std::runtime_error("cannot make the picture folder " + options_.out.string() + ": " + ec.message());
  FrameCapture capture(options_.out);

  ResetEngine();
  Engine::Paths::SetShippedFolder(work.path() / "shipped");
  Engine::Paths::SetHome(home);
  App::ShellTypes::RegisterAll();
  // The native activity, played by the host: the game asks it for the server and for screenshots.
  std::vector<std::string> screenshotRequests;
  Engine::JavaBridge::RegisterClass(
      Vestan::External::ExternalInterface::kDefaultJavaClassName,
      [&](const std::string&, const std::vector<std::string>& args) -> std::optional<std::string> {
        // The first argument names the request and the second is its parameter, which demoServer
        // ignores. Other requests get no answer. The lambda refers to locals of Run, so it must
        // not be called after Run has returned.
        if (args.size() == 2 && args[0] == "demoServer") return base;
        if (args.size() == 2 && args[0] == "screenshot") {
          // Kept so that the screenshot step can tell that the game really asked, and under which
          // name.
          screenshotRequests.push_back(args[1]);
          return (options_.out / (args[1] + ".png")).string();
        }
        return std::nullopt;
      });

  if (options_.window) {
    // The person plays: the host's window loop on the real-time clock, until the window closes.
    RunOptions run;
    run.shipped = work.path() / "shipped";
    run.home = home;
    run.width = kScreenWidth;
    run.height = kScreenHeight;
    run.window = true;
    // One step stands for the whole session and is done when the window loop returns 0. It has no
    // picture, and the boot time and the update text keep their defaults.
    Step played{"window", RunHeadless(run) == 0, "played in a window", {}};
    summary.steps.push_back(played);
    // The version and the totals are read before the engine is reset below.
    summary.version = Vestan::Core::AssetBundleLoader::Version.value_or("");
    summary.packBytes = tally.PackBytes();
    summary.packFiles = tally.PackFiles();
    server.Stop();
    ResetEngine();
    return summary;
  }

  // Drawn headless on a phone-shaped screen; the scenes scale their 1080x1920 layout to it.
  Engine::Screen::SetSize(kScreenWidth, kScreenHeight);
  Engine::UIRenderer::Install();
  World& world = World::Current();
  // Time moves by a fixed sixtieth of a second per frame, so the frame counts in the steps mean
  // the same on a slow machine as on a fast one.
  world.SetClock(std::make_unique<Engine::ManualClock>(1.0 / 60));
  world.SetSceneSource(
      Engine::Document::SceneFolder(work.path() / "shipped/scenes", &Vestan::Core::Loader::ResolveTemplateAsset));
  auto pause =
      Engine::Application::AddPauseListener([](bool paused) { World::Current().SetApplicationPaused(paused); });
  Engine::Application::SetPlaying(true);
  // Cleans up on every way out from here, the early return after a failed boot and exceptions
  // included. Being declared after the capture, the server and the work folder, it runs while they
  // still exist: the world is shut down first and the engine reset last.
  struct Ending {
    const DemoRoad& road;
    decltype(pause) listener;
    StaticServer& server;
    ~Ending() {
      World::Current().Shutdown();
      Engine::Application::SetPlaying(false);
      Engine::Application::RemoveListener(listener);
      server.Stop();
      road.ResetEngine();
    }
  } ending{*this, pause, server};

  auto started = Clock::now();
  world.LoadSceneNow("Start");
  std::set<std::string> progress;
  // Asked after each frame while booting, and collects the progress texts on the way, each
  // distinct text once. The title is looked up before TextOf reads it, because TextOf throws while
  // the object does not exist yet.
  auto booted = [&] {
    if (SceneObject* label = SceneObject::Find("Canvas/Update/Loading/Label")) {
      if (label->IsActiveInHierarchy()) {
        if (auto* t = label->GetComponent<Engine::Text>()) progress.insert(t->GetText());
      }
    }
    return Vestan::Game::sharedGame && SceneObject::Find("Canvas/MainView/Header/Title") &&
           !TextOf("Canvas/MainView/Header/Title").empty();
  };
  // Runs one step and records it whatever happens. An exception from act becomes the step's
  // detail, and the picture is taken even then, to show the state that failed. A picture that
  // cannot be taken fails the step too, with its reason added after a semicolon.
  auto step = [&](const std::string& name, const std::function<std::string()>& act) {
    Step s;
    s.name = name;
    try {
      s.detail = act();
      s.done = true;
    } catch (const std::exception& e) {
      s.detail = e.what();
    }
    char number[8];
    // The step is not in the list yet, hence the plus one: with two steps recorded, the third is
    // named "03-language".
    std::snprintf(number, sizeof number, "%02zu", summary.steps.size() + 1);
    try {
      s.picture = capture.Capture(std::string(number) + "-" + name);
    } catch (const std::exception& e) {
      s.done = false;
      s.detail += (s.detail.empty() ? "" : "; ") + std::string(e.what());
    }
    summary.steps.push_back(std::move(s));
    return summary.steps.back().done;
  };

  // The later steps need the main view, so a failed boot ends the tour with this one step in the
  // summary.
  if (!step("boot", [&] {
        if (!RunUntil(booted, 30)) throw std::runtime_error("the game did not boot within 30 s");
        // Measured before the wait for the news below, which therefore does not lengthen the
        // reported time.
        summary.secondsToFirstGameFrame = std::chrono::duration<double>(Clock::now() - started).count();
        // The result is ignored on purpose: without the news text the step still passes after 5
        // seconds and reports whatever the footer shows.
        RunUntil([] { return TextOf("Canvas/MainView/Footer/News").starts_with("News from"); }, 5);
        std::string seen = "title \"" + TextOf("Canvas/MainView/Header/Title") + "\", news \"" +
                           TextOf("Canvas/MainView/Footer/News") + "\"";
        if (!progress.empty()) seen += ", progress \"" + *progress.rbegin() + "\"";
        return seen;
      })) {
    return summary;
  }
  summary.motd = TextOf("Canvas/MainView/Header/Motd");
  summary.version = Vestan::Core::AssetBundleLoader::Version.value_or("");
  // Taken right after the boot, so the totals cover the update and not anything the tour loads
  // later.
  summary.packBytes = tally.PackBytes();
  summary.packFiles = tally.PackFiles();

  auto finger = Engine::InputSimulator::Finger(0);
  step("scroll", [&] {
    auto* list = Ui("Canvas/MainView/List")->GetComponent<Vestan::UI::ScrollList>();
    // The drag runs at half width from a tenth to nine tenths of the list's height and has to
    // leave startLine above 0.
    finger.Drag(PointOf("Canvas/MainView/List", 0.5f, 0.1f), PointOf("Canvas/MainView/List", 0.5f, 0.9f), 12);
    Frames(30);
    if (list->startLine <= 0) throw std::runtime_error("the list did not scroll");
    finger.Tap(CenterOf("Canvas/MainView/List"));
    Frames(2);
    return "first line " + std::to_string(list->startLine) + ", " + TextOf("Canvas/MainView/Header/Status");
  });
  step("language", [&] {
    std::string before = TextOf("Canvas/MainView/Header/Title");
    finger.Tap(CenterOf("Canvas/MainView/Header/Lang"));
    Frames(2);
    std::string after = TextOf("Canvas/MainView/Header/Title");
    // The title only has to differ from the one before, so the step works from whichever language
    // the game started in.
    if (after == before) throw std::runtime_error("the title stayed \"" + before + "\"");
    return "\"" + before + "\" -> \"" + after + "\"";
  });
  step("popup", [&] {
    finger.Tap(CenterOf("Canvas/MainView/Header/Popup"));
    // 20 frames are a third of a second, enough for the quarter.
    Frames(20);  // the blur comes in over a quarter of a second
    if (!Ui("Overlay/PopupPanel")->IsActiveInHierarchy()) throw std::runtime_error("the popup did not open");
    SceneObject* camera = SceneObject::Find("UICamera");
    auto* blur = camera ? camera->GetComponent<Vestan::Support::CameraBlur>() : nullptr;
    // A missing camera gives a null blur and so ends in this same failure.
    if (!blur || !blur->IsActiveAndEnabled() || blur->GetBlur() <= 0)
      throw std::runtime_error("the main view is not blurred behind the popup");
    auto* window = Ui("Overlay/PopupPanel/Window")->GetComponent<Vestan::Support::Window>();
    SceneObject* target = window ? window->targetObject.Get() : nullptr;
    if (!target || !target->IsActiveInHierarchy() || !window->GetTextureCopy())
      throw std::runtime_error("the render window shows nothing");
    char strength[16];
    // Prints 0.5 as "0.5", where std::to_string would give "0.500000".
    std::snprintf(strength, sizeof strength, "%g", blur->GetBlur());
    return "open: \"" + TextOf("Overlay/PopupPanel/Text") + "\", blur " + strength + ", window on " + target->GetName();
  });
  step("music", [&] {
    // Closes the popup that the step before opened, so these two steps have to keep their order.
    finger.Tap(CenterOf("Overlay/PopupPanel/Close"));
    Frames(2);
    if (Ui("Overlay/PopupPanel")->IsActiveInHierarchy()) throw std::runtime_error("the popup did not close");
    if (SceneObject::Find("UICamera")->GetComponent<Vestan::Support::CameraBlur>()->IsActiveAndEnabled())
      throw std::runtime_error("the blur stayed on after the popup closed");
    auto* source = SceneObject::Find("Music")->GetComponent<Engine::AudioSource>();
    std::string before = source && source->clip ? source->clip->GetName() : "";
    finger.Tap(CenterOf("Canvas/MainView/Header/Music"));
    Frames(90);  // the cross-fade: out, then in
    std::string after = source && source->clip ? source->clip->GetName() : "";
    // Without an audio source both names are empty and equal, so the first test ends the check
    // before the null source is used.
    if (after == before || !source->isPlaying())
      throw std::runtime_error("the music did not change from \"" + before + "\"");
    return "\"" + before + "\" -> \"" + after + "\"";
  });
  if (step("play", [&] {
        SceneObject* object = SceneObject::Find("Main/Video");
        auto* player = object ? object->GetComponent<Engine::VideoPlayer>() : nullptr;
        if (!player) throw std::runtime_error("no video player at Main/Video");
        finger.Tap(CenterOf("Canvas/MainView/Header/Video"));
        // The decoder has a thread of its own and the frame clock does not wait for it: wait
        // here, so the picture shows the clip part-way through, as a person would see it.
        bool shown = RunUntil(
            [&] {
              player->WaitForDecoder();
              // Also ends when playback stops, so a clip that breaks off early fails at once
              // rather than after 20 seconds; the frame number is then tested again below.
              return player->frame() >= 30 || !player->isPlaying();
            },
            20);
        if (!shown || player->frame() < 30)
          throw std::runtime_error("the video showed no frame 30 (at frame " + std::to_string(player->frame()) + ")");
        if (!Ui("Canvas/MainView/VideoPanel")->IsActiveInHierarchy())
          throw std::runtime_error("the video's screen did not open");
        return "frame " + std::to_string(player->frame()) + " of " + std::to_string(player->frameCount()) + ", " +
               std::to_string(player->width()) + "x" + std::to_string(player->height());
      })) {
    // The button stops the clip; its end comes back to the game, which closes the screen.
    Step& played = summary.steps.back();
    // The step is recorded and its picture taken by now, while the clip was playing; what happens
    // on stopping is added to that same record and can still turn it into a failure.
    finger.Tap(CenterOf("Canvas/MainView/Header/Video"));
    Frames(2);
    if (Ui("Canvas/MainView/VideoPanel")->IsActiveInHierarchy()) {
      played.done = false;
      played.detail += "; the screen stayed open after the video was stopped";
    } else {
      played.detail += "; stopped: " + TextOf("Canvas/MainView/Header/Status");
    }
  }
  step("screenshot", [&] {
    size_t asked = screenshotRequests.size();
    finger.Tap(CenterOf("Canvas/MainView/Header/Shot"));
    Frames(2);
    // Exactly one new request must have come in since the tap.
    if (screenshotRequests.size() != asked + 1) throw std::runtime_error("the game asked for no screenshot");
    // The game's own screenshot, where the native side said it would be.
    capture.Capture(screenshotRequests.back());
    return "asked for " + screenshotRequests.back() + ": " + TextOf("Canvas/MainView/Header/Status");
  });
  return summary;
}

std::string DemoRoad::Describe(const Summary& s, const fs::path& out) {
  std::ostringstream text;
  int done = 0;
  // Counts the finished steps for the first line; a failed boot therefore reads "0 of 1 steps
  // done".
  for (const Step& step : s.steps) done += step.done ? 1 : 0;
  text << "Vestan demo: " << done << " of " << s.steps.size() << " steps done\n";
  text << "  content: " << s.shippedVersion << " shipped, " << (s.version.empty() ? "?" : s.version) << " running; "
       << s.packBytes << " bytes downloaded (" << s.packFiles << " files)\n";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", s.secondsToFirstGameFrame);
  text << "  first game frame: " << seconds << " s after start\n";
  if (!s.motd.empty()) text << "  update text: " << s.motd << "\n";
  for (const Step& step : s.steps) {
    // "ok" is padded to the four characters of "FAIL" so that the names line up.
    text << "  " << (step.done ? "ok  " : "FAIL") << " " << step.name << ": " << step.detail << "\n";
  }
  // The folder is given once as an absolute path, followed by bare file names; steps without a
  // picture are left out.
  text << "  pictures: " << fs::absolute(out).string() << "/";
  for (const Step& step : s.steps)
    if (!step.picture.empty()) text << " " << step.picture.filename().string();
  text << "\n";
  return text.str();
}

}  // namespace Host
