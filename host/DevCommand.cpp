/*
 * Adds the dev subcommand, which turns command line options into DevOptions and runs a DevSession
 * with them. Options that need working out, the size and the seconds, are first kept as given and
 * converted in the callback. The callback then builds the session, locks its home and takes the
 * session's result as the exit code.
 */
#include "host/DevCommand.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/HomeLock.h"
#include "host/DevSession.h"

namespace Host {

namespace {
// Lives in a shared pointer held by the callback, because CLI11 writes into these fields after Add
// has returned.
struct DevCommandOptions {
  DevOptions dev;
  std::string size;
  double seconds = 0;
};
}  // namespace

void DevCommand::Add(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<DevCommandOptions>();
  DevOptions& dev = options->dev;
  dev.run.scene = "Game";
  // 0 means no limit: the session's loop then runs until quitting is requested. The option itself
  // accepts only positive numbers.
  dev.run.frames = 0;
  auto* cmd = app.add_subcommand(
      "dev", "Pack a content folder, run it without the update server, and pack and reload what changes while it runs");
  cmd->add_option("CONTENT_DIR", dev.content, "The content folder (pack.json, Assets/, Shipped/)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--cache", dev.cache, "Where the packs go (default: CONTENT_DIR/../.vestan-dev/<its name>)");
  cmd->add_option("--home", dev.run.home, "The app home (default: the cache's home/)");
  cmd->add_option("--scene", dev.run.scene, "The scene to run and reload, from Shipped/scenes/")->capture_default_str();
  cmd->add_flag("--window", dev.run.window, "Run in a window until it is closed");
  auto* framesOpt = cmd->add_option("--frames", dev.run.frames, "Stop after this many frames (headless)")
                        ->check(CLI::PositiveNumber)
                        ->excludes("--window");
  // Excludes --frames because both end up in the same frame count.
  cmd->add_option("--seconds", options->seconds, "Stop after this many seconds of frames (headless)")
      ->check(CLI::PositiveNumber)
      ->excludes(framesOpt)
      ->excludes("--window");
  cmd->add_option("--fps", dev.run.framesPerSecond, "Frames per second of a headless run")
      ->check(CLI::Range(1.0, 1000.0))
      ->capture_default_str();
  cmd->add_option("--size", options->size, "Screen size in pixels, WIDTHxHEIGHT (default 720x1280)");
  cmd->add_option("--screenshot", dev.run.screenshot, "Write the last frame as a PNG file");
  auto* captureOpt = cmd->add_option("--capture", dev.run.captureFolder, "Write numbered PNG frames into this folder");
  cmd->add_option("--capture-every", dev.run.captureEvery, "Seconds of frame time between captured frames")
      ->check(CLI::PositiveNumber)
      ->needs(captureOpt)
      ->capture_default_str();
  cmd->callback([options, &exitCode] {
    DevOptions& dev = options->dev;
    if (!options->size.empty() && !ParseSize(options->size, dev.run.width, dev.run.height)) {
      std::fprintf(stderr, "--size: expected WIDTHxHEIGHT with sides from 1 to 8192, not '%s'\n",
                   options->size.c_str());
      // 2 stands for a bad argument, 1 for a home that could not be locked.
      exitCode = 2;
      return;
    }
    // Adding 0.5 rounds to the nearest frame: 0.11 s at 30 frames per second is 3.3, plus 0.5 is
    // 3.8, cut to 3. It has to happen before the session is made, which takes its own copy of the
    // options.
    if (options->seconds > 0) dev.run.frames = static_cast<int>(options->seconds * dev.run.framesPerSecond + 0.5);
    // Made before the lock is taken, because its constructor works out the home when none was
    // given.
    DevSession session(dev);
    // Held until the session ends: one start at a time writes the home.
    std::optional<Engine::HomeLock> homeLock;
    try {
      homeLock = Engine::HomeLock::Acquire(session.home(), Engine::HomeLock::kDefaultWaitSeconds);
    } catch (const std::exception& e) {
      Engine::Log::ErrorFormat("Cannot start: {0}", e.what());
      exitCode = 1;
      return;
    }
    exitCode = session.Run();
  });
}

}  // namespace Host
