#include <CLI/CLI.hpp>

#include <string>

#include "engine/bridge/JavaBridge.h"
#include "engine/script/ScriptBudget.h"
#include "host/HeadlessRun.h"

int main(int argc, char** argv) {
  CLI::App app{"Vestan: the native shell of a network-updated game"};
  app.require_subcommand(1);

  Host::RunOptions run;
  double seconds = 0;
  std::string javaClassPath;
  auto* runCmd = app.add_subcommand("run", "Start the app on a shipped folder and an app home, headless");
  runCmd->add_option("--shipped", run.shipped, "The shipped folder (update.txt, packs, scenes/)")->required();
  runCmd->add_option("--home", run.home, "The app home (data/ and prefs.json); made when missing")->required();
  runCmd->add_option("--scene", run.scene, "The first scene, from the shipped folder's scenes/")->capture_default_str();
  auto* framesOpt = runCmd->add_option("--frames", run.frames, "Frames to run")->check(CLI::PositiveNumber)->capture_default_str();
  runCmd->add_option("--seconds", seconds, "Seconds of frame time to run, instead of --frames")
      ->check(CLI::PositiveNumber)
      ->excludes(framesOpt);
  runCmd->add_option("--fps", run.framesPerSecond, "Frames per second of the manual clock")
      ->check(CLI::Range(1.0, 1000.0))
      ->capture_default_str();
  double scriptTimeLimit = Engine::ScriptBudget::Defaults().timeSeconds;
  double scriptMemoryLimit = static_cast<double>(Engine::ScriptBudget::Defaults().memoryBytes >> 20);
  runCmd->add_option("--script-time-limit", scriptTimeLimit, "Seconds one call into the game script may run (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  runCmd->add_option("--script-memory-limit", scriptMemoryLimit, "Megabytes the game script may hold (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  runCmd->add_option("--java-classpath", javaClassPath,
                     "Class path of the Java VM that the native activity's classes run in (entries separated by ':')");

  CLI11_PARSE(app, argc, argv);

  if (*runCmd) {
    if (!javaClassPath.empty()) Engine::JavaBridge::SetClassPath(javaClassPath);
    Engine::ScriptBudget::Defaults().timeSeconds = scriptTimeLimit;
    Engine::ScriptBudget::Defaults().memoryBytes = static_cast<size_t>(scriptMemoryLimit * 1024 * 1024);
    if (seconds > 0) run.frames = static_cast<int>(seconds * run.framesPerSecond + 0.5);
    return Host::RunHeadless(run);
  }
  return 0;
}
