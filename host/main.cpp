/*
 * Declares the command line, parses it and starts what was chosen. The options of run are bound to
 * local variables, which are checked and copied into RunOptions and the engine's defaults after
 * parsing, before RunHeadless takes over. The serve command does its work in a callback during
 * parsing and hands back its result through exitCode. Malformed option values end with the usage
 * error code, a home that cannot be locked with 1.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/platform/HomeLock.h"
#include "engine/script/ScriptBudget.h"
#include "host/ApiCommand.h"
#include "host/DemoCommand.h"
#include "host/DevCommand.h"
#include "host/HeadlessRun.h"
#include "host/ServeCommand.h"
#include "tools/cli/CommandLine.h"

using Vestan::Cli::CommandLine;

int main(int argc, char** argv) {
  CLI::App app{"Vestan: the native shell of a network-updated game"};
  app.require_subcommand(1);
  CommandLine::AddVersionFlag(app, "vestan");

  // The options below store references to these locals, so they must stay in scope until parsing
  // is done.
  Host::RunOptions run;
  // 0 means --seconds was not given, and run.frames then stands.
  double seconds = 0;
  std::string javaClassPath;
  std::vector<std::string> taps;
  auto* runCmd =
      app.add_subcommand("run", "Start the app on a shipped folder and an app home, headless or in a window");
  runCmd->add_option("--shipped", run.shipped, "The shipped folder (update.txt, packs, scenes/)")->required();
  runCmd->add_option("--home", run.home, "The app home (data/ and prefs.json); made when missing")->required();
  double homeWait = Engine::HomeLock::kDefaultWaitSeconds;
  runCmd
      ->add_option("--home-wait", homeWait,
                   "Seconds to wait for another start of the app on the same home to end before giving up")
      ->check(CommandLine::NonNegativeNumber)
      ->capture_default_str();
  runCmd->add_option("--scene", run.scene, "The first scene, from the shipped folder's scenes/")->capture_default_str();
  // Kept so that --seconds and --window can exclude it: each sets the length of the run in another
  // way.
  auto* framesOpt = runCmd->add_option("--frames", run.frames, "Frames to run")
                        ->check(CommandLine::PositiveNumber)
                        ->capture_default_str();
  runCmd->add_option("--seconds", seconds, "Seconds of frame time to run, instead of --frames")
      ->check(CommandLine::PositiveNumber)
      ->excludes(framesOpt);
  runCmd->add_option("--fps", run.framesPerSecond, "Frames per second of the manual clock")
      ->check(CLI::Range(1.0, 1000.0))
      ->capture_default_str();
  // Taken as text and split after parsing; when it stays empty, the width and height already in
  // run are kept.
  std::string size;
  runCmd->add_option("--size", size, "Screen size in pixels, WIDTHxHEIGHT (default 720x1280)");
  runCmd->add_option("--screenshot", run.screenshot, "Write the last frame as a PNG file");
  auto* captureOpt = runCmd->add_option("--capture", run.captureFolder, "Write numbered PNG frames into this folder");
  runCmd->add_option("--capture-every", run.captureEvery, "Seconds of frame time between captured frames")
      ->check(CommandLine::PositiveNumber)
      ->needs(captureOpt)
      ->capture_default_str();
  runCmd->add_flag("--window", run.window, "Run in a window on the real-time clock until it is closed")
      ->excludes(framesOpt);
  // The engine's own limits serve as the defaults, so the help text shows the values really in
  // force.
  double scriptTimeLimit = Engine::ScriptBudget::Defaults().timeSeconds;
  // Bytes to whole megabytes, as the option counts them: 67108864 >> 20 is 64.
  double scriptMemoryLimit = static_cast<double>(Engine::ScriptBudget::Defaults().memoryBytes >> 20);
  runCmd
      ->add_option("--script-time-limit", scriptTimeLimit,
                   "Seconds one call into the game script may run (0: no limit)")
      ->check(CommandLine::NonNegativeNumber)
      ->capture_default_str();
  runCmd->add_option("--script-memory-limit", scriptMemoryLimit, "Megabytes the game script may hold (0: no limit)")
      ->check(CommandLine::NonNegativeNumber)
      ->capture_default_str();
  runCmd->add_option("--java-classpath", javaClassPath,
                     "Class path of the Java VM that the native activity's classes run in (entries separated by ':')");

  runCmd->add_flag("--realtime", run.realtime,
                   "Pace the frames to the system clock, as a device does (network requests get their real time)");
  runCmd->add_option("--tap", taps,
                     "Tap the centre of the named scene object's rectangle at that many seconds of frame time "
                     "(or, if it does not show then, once it does), as NAME@SECONDS (repeatable)");
  runCmd->add_option("--until-scene", run.untilScene,
                     "End the run once this scene is the active one (still at most --frames or --seconds)");
  // Kept to tell a scene the user named from the default, which the value alone cannot show.
  auto* sceneOpt = runCmd->get_option("--scene");
  runCmd->add_flag(
      "--no-update", run.noUpdate,
      "Mount the installed (else shipped) packs and load the scene directly, default Game, without the update server");

  runCmd->add_flag("--strict", run.strict,
                   "Exit with 1 when the game script failed to load or logged an error during the run (for CI)");
  Engine::LogLevel logLevel = Engine::LogLevel::Info;
  CommandLine::AddLogLevelOption(*runCmd, logLevel);

  // Written through a reference by the serve callback, so it must be declared before the commands
  // are added and outlive the parse.
  int exitCode = 0;
  Host::ServeCommand::Add(app, exitCode);
  Host::ApiCommand::Add(app, exitCode);
  Host::DemoCommand::Add(app, exitCode);
  Host::DevCommand::Add(app, exitCode);

  // A value here is the exit code of a program that ends at once. The serve callback runs inside
  // this call, so its server has already stopped when Parse returns.
  if (auto ended = CommandLine::Parse(app, argc, argv, "vestan")) return *ended;
  // Checked here because the parser sees --size as plain text; ParseSize fills in width and
  // height.
  if (!size.empty() && !Host::ParseSize(size, run.width, run.height)) {
    std::fprintf(stderr, "vestan: error: --size: expected WIDTHxHEIGHT with sides from 1 to 8192, not '%s'\n",
                 size.c_str());
    return CommandLine::kUsageError;
  }

  // True only when run was the chosen subcommand; the others fall through to the return of
  // exitCode.
  if (*runCmd) {
    CommandLine::ShowConsoleFrom(logLevel);
    if (!javaClassPath.empty()) Engine::JavaBridge::SetClassPath(javaClassPath);
    // An explicit --scene wins over Game, even when it names the usual default.
    if (run.noUpdate && sceneOpt->count() == 0) run.scene = "Game";
    // These defaults are shared by the whole process, so they are set before the run starts.
    Engine::ScriptBudget::Defaults().timeSeconds = scriptTimeLimit;
    // Fractions of a megabyte are allowed: 1.5 becomes 1572864 bytes. 0 stays 0, which means no
    // limit.
    Engine::ScriptBudget::Defaults().memoryBytes = static_cast<size_t>(scriptMemoryLimit * 1024 * 1024);
    // Adding 0.5 before the cut rounds to the nearest frame: 1.25 seconds at 30 frames per second
    // is 37.5, so 38 frames.
    if (seconds > 0) run.frames = static_cast<int>(seconds * run.framesPerSecond + 0.5);
    try {
      // Parsed before the home is locked, so a mistyped tap is reported at once instead of after a
      // wait for another start to end.
      for (const auto& tap : taps) run.taps.push_back(Host::ScriptedTap::Parse(tap));
    } catch (const std::invalid_argument& e) {
      std::cerr << "vestan: error: --tap: " << e.what() << "\n";
      return CommandLine::kUsageError;
    }
    // Held until the process ends: one start at a time writes the home.
    std::optional<Engine::HomeLock> homeLock;
    // The lock is declared outside this block because it has to outlive it; one declared inside
    // would be released before the run began.
    try {
      // May block for up to homeWait seconds while another start holds the same home.
      homeLock = Engine::HomeLock::Acquire(run.home, homeWait);
    } catch (const std::exception& e) {
      Engine::Log::ErrorFormat("Cannot start: {0}", e.what());
      return 1;
    }
    return Host::RunHeadless(run);
  }
  // Reached after a subcommand other than run, whose work is already done; it stays 0 unless a
  // callback changed it.
  return exitCode;
}
