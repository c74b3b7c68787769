#include "host/HeadlessRun.h"

#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "host/LocalContent.h"
#include "shell/app/ShellTypes.h"

namespace Host {

using namespace Engine;

int RunHeadless(const RunOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.shipped, ec)) {
    Log::ErrorFormat("The shipped folder {0} does not exist", options.shipped.string());
    return 1;
  }
  try {
    Paths::SetShippedFolder(options.shipped);
    Paths::SetHome(options.home);
  } catch (const std::exception& e) {
    Log::ErrorFormat("Cannot use the app home {0}: {1}", options.home.string(), e.what());
    return 1;
  }
  App::ShellTypes::RegisterAll();

  World& world = World::Current();
  world.SetClock(std::make_unique<ManualClock>(1.0 / options.framesPerSecond));
  world.SetSceneSource(Document::SceneFolder(Paths::shippedFolder() / "scenes"));
  auto pause = Application::AddPauseListener([](bool paused) { World::Current().SetApplicationPaused(paused); });
  Application::SetPlaying(true);
  try {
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

  int frame = 0;
  for (; frame < options.frames && !Application::quitRequested(); ++frame) world.Step();
  Log::InfoFormat("Ran {0} frames ({1:.2f} s of frame time)", frame, frame / options.framesPerSecond);
  world.Shutdown();
  Application::SetPlaying(false);
  Application::RemoveListener(pause);
  return 0;
}

}  // namespace Host
