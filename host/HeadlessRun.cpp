/*
 * Runs the game from start to exit code: folders, drawing, clock, scene source, first scene, then
 * the frame loop with its pictures, and shutdown. The same loop serves a window and headless
 * frames; they differ in the clock, in where input comes from and in what ends the run. Setup
 * order matters, since the scene source is built from the shipped folder set just before it. A
 * failed picture does not stop the run but turns the exit code to 1.
 */
#include "host/HeadlessRun.h"

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/SdlAudioOutput.h"
#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlContext.h"
#include "engine/render/Graphics.h"
#include "engine/scene/World.h"
#include "engine/script/ScriptLog.h"
#include "engine/uirender/UIRenderer.h"
#include "host/LocalContent.h"
#include "host/LostWindowWatch.h"
#include "host/WindowEvents.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/Loader.h"

namespace Host {

using namespace Engine;

bool WritePicture(const std::filesystem::path& path) {
  std::vector<uint8_t> png = Graphics::CaptureScreen()->EncodeToPNG();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails only at the end.
  out.close();
  if (!out) {
    Log::ErrorFormat("Cannot write the picture {0}", path.string());
    return false;
  }
  return true;
}

// Sets drawing up: a window or the headless context. False (logged) when there is none.
bool StartDrawing(const RunOptions& options) {
  try {
    Screen::SetSize(options.width, options.height);
    if (options.window) {
      std::string error;
      if (!GlContext::OpenWindow("Vestan", options.width, options.height, error)) {
        Log::ErrorFormat("Cannot open the window: {0}", error);
        return false;
      }
      LostWindowWatch::Install();
      SDL_StartTextInput();
      // Sound has its own try, so a missing output leaves a warning while drawing still starts.
      try {
        AudioMixer::Instance().SetOutput(SdlAudioOutput::Open());
      } catch (const std::exception& e) {
        Log::WarningFormat("No sound; the window plays silently: {0}", e.what());
      }
    }
    UIRenderer::Install();
    Log::InfoFormat("Drawing {0}x{1} with {2}", options.width, options.height, GlContext::RendererName());
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot draw: {0}", e.what());
    return false;
  }
  return true;
}

// "720x1280" splits at the x into 720 and 1280; "720x", "x1280" and "720x1280x2" are refused, the
// last because its second side holds a non-digit.
bool ParseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  auto side = [](const std::string& digits, int& out) {
    // The digit check keeps out signs and spaces, and at most five digits means std::stoi cannot
    // overflow or throw.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(digits);
    return out >= 1 && out <= 8192;
  };
  // Parsed into locals first, so the caller's width and height stay untouched when either side is
  // bad.
  int w = 0, h = 0;
  if (!side(text.substr(0, x), w) || !side(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

int RunHeadless(const RunOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.shipped, ec)) {
    Log::ErrorFormat("The shipped folder {0} does not exist", options.shipped.string());
    return 1;
  }
  if (!options.captureFolder.empty()) {
    std::filesystem::create_directories(options.captureFolder, ec);
    if (ec) {
      Log::ErrorFormat("Cannot make the capture folder {0}: {1}", options.captureFolder.string(), ec.message());
      return 1;
    }
  }
  try {
    Paths::SetShippedFolder(options.shipped);
    Paths::SetHome(options.home);
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot use the app home {0}: {1}", options.home.string(), e.what());
    return 1;
  }
  if (!StartDrawing(options)) return 1;
  App::ShellTypes::RegisterAll();

  World& world = World::Current();
  // The manual clock is given one frame's length, 1/60 s at 60 frames per second, so frame time
  // does not depend on how fast the machine draws.
  if (options.window)
    world.SetClock(std::make_unique<SystemClock>());
  else
    world.SetClock(std::make_unique<ManualClock>(1.0 / options.framesPerSecond));
  world.SetSceneSource(
      Document::SceneFolder(Paths::shippedFolder() / "scenes", &Vestan::Core::Loader::ResolveTemplateAsset));
  // Each return below has to remove this listener again.
  auto pause = Application::AddPauseListener([](bool paused) { World::Current().SetApplicationPaused(paused); });
  Application::SetPlaying(true);
  try {
    // Mounted before the first scene loads, so that scene can already use the content.
    if (options.noUpdate) LocalContent::Mount();
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot mount the content without an update: {0}", e.what());
    Application::RemoveListener(pause);
    return 1;
  }
  try {
    world.LoadSceneNow(options.scene);
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot load the first scene '{0}': {1}", options.scene, e.what());
    Application::RemoveListener(pause);
    return 1;
  }
  Log::InfoFormat("Loaded scene '{0}' from {1}", options.scene, (Paths::shippedFolder() / "scenes").string());

  ScriptedTaps taps(options.taps);
  const auto start = std::chrono::steady_clock::now();
  int frame = 0, captured = 0;
  double nextCapture = 0;
  bool written = true;
  // The run ends after the scene's first whole frame, so the last picture shows it.
  int framesInScene = 0;
  // Counts checks made while the wanted scene is active. The first such check returns false and
  // lets one more frame run, the second ends the loop.
  auto reached = [&] {
    if (options.untilScene.empty() || world.ActiveScene().GetName() != options.untilScene) return false;
    return ++framesInScene > 1;
  };
  // The frame limit applies only without a window. reached() comes last because calling it
  // advances its count.
  for (; (options.window || frame < options.frames) && !Application::quitRequested() && !reached(); ++frame) {
    if (options.window) WindowEvents::Pump(options.width, options.height);
    // Pumping events may have asked to quit; stop before stepping another frame.
    if (Application::quitRequested()) break;
    const double frameTime = frame / options.framesPerSecond;
    // Waits for a time measured from the start, not for a fixed pause, so a slow frame does not
    // delay all later ones: frame 90 at 60 per second is due at 1.5 s.
    if (options.realtime && !options.window)
      std::this_thread::sleep_until(start + std::chrono::duration<double>(frameTime));
    if (!options.window) taps.BeforeFrame(frameTime);
    world.Step();
    double now = world.GetClock().Realtime();
    // The small tolerance absorbs rounding: sixty steps of 1/60 may add up to just under 1, which
    // would push the picture to the next frame.
    if (!options.captureFolder.empty() && now + 1e-9 >= nextCapture) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", ++captured);
      // WritePicture stands before the && so that later pictures are still written after one has
      // failed.
      written = WritePicture(options.captureFolder / name) && written;
      nextCapture += options.captureEvery;
    }
  }
  if (!options.window)
    Log::InfoFormat("Ran {0} frames ({1:.2f} s of frame time)", frame, frame / options.framesPerSecond);
  // Taken before Shutdown, while the world that drew the last frame still exists.
  if (!options.screenshot.empty()) {
    written = WritePicture(options.screenshot) && written;
    if (written) Log::InfoFormat("Wrote the last frame to {0}", options.screenshot.string());
  }
  world.Shutdown();
  Application::SetPlaying(false);
  Application::RemoveListener(pause);
  // A strict failure returns 1 even when every picture was written.
  if (options.strict && ScriptLog::ErrorCount() > 0) {
    Log::ErrorFormat("--strict: the game script failed ({0} error lines in the log)", ScriptLog::ErrorCount());
    return 1;
  }
  return written ? 0 : 1;
}

}  // namespace Host
