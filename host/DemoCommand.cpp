/*
 * Adds the demo subcommand to a CLI11 app and, once it is chosen, runs DemoRoad and turns its
 * summary into the exit code. Parsing fills shared option objects; the callback then puts
 * DemoConsole in place of the engine's console, takes the home's lock if a home was named, runs
 * the road and prints its description. A failed step and an exception both end as exit code 1.
 */
#include "host/DemoCommand.h"

#include <iostream>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/HomeLock.h"
#include "host/DemoRoad.h"
#include "tools/cli/CommandLine.h"

#ifndef VESTAN_DEMO_DIR
#define VESTAN_DEMO_DIR "demo-content"
#endif

namespace Host {

namespace {

// The demo's console from the lowest level asked for: warnings, errors and the game's own lines
// ("demo: ..."), every line with --verbose.
class DemoConsole : public Engine::LogSink {
 public:
  DemoConsole(Engine::LogLevel lowest, bool verbose) : lowest_(lowest), verbose_(verbose) {}
  void Write(const Engine::LogEntry& entry) override {
    if (entry.level < lowest_) return;
    // Info is the one level filtered by its text; an entry of another level that passed the test
    // above is written as it is.
    if (verbose_ || entry.level != Engine::LogLevel::Info || entry.text.starts_with("demo:")) console_.Write(entry);
  }

 private:
  Engine::LogLevel lowest_;
  bool verbose_;
  Engine::ConsoleLogSink console_;
};

}  // namespace

void DemoCommand::Add(CLI::App& app, int& exitCode) {
  // The options are bound here but filled when the command line is parsed, after Add has returned,
  // so the callback's copies of the shared pointers must keep them alive.
  auto options = std::make_shared<DemoRoad::Options>();
  // Defaults must stand before the options are added, since capture_default_str takes the value of
  // that moment for the help. The macro has to be a string literal, as it is joined with "/out" at
  // compile time.
  options->content = VESTAN_DEMO_DIR "/out";
  options->key = VESTAN_DEMO_DIR "/keys/demo.pem";
  auto* cmd = app.add_subcommand(
      "demo", "Run the bundled demo: its own update server, the update, the game and a scripted tour");
  cmd->add_flag("--window", options->window, "Play it in a window with the mouse instead of the scripted tour");
  cmd->add_option("--out", options->out, "Folder for the pictures, one per tour step")->capture_default_str();
  cmd->add_option("--home", options->home, "The app home to use and keep (default: a fresh one, removed at the end)");
  cmd->add_option("--content", options->content, "The packed demo (the packer's output: shipped/, remote/)")
      ->capture_default_str();
  auto homeWait = std::make_shared<double>(Engine::HomeLock::kDefaultWaitSeconds);
  cmd->add_option("--home-wait", *homeWait, "Seconds to wait for another start on the same --home to end")
      ->check(Vestan::Cli::CommandLine::NonNegativeNumber)
      ->capture_default_str();
  auto verbose = std::make_shared<bool>(false);
  cmd->add_flag("--verbose", *verbose, "Show the whole log (from --log-level up)");
  auto logLevel = std::make_shared<Engine::LogLevel>(Engine::LogLevel::Info);
  Vestan::Cli::CommandLine::AddLogLevelOption(*cmd, *logLevel);
  cmd->add_option("--key", options->key, "The private key that signed the packed demo")->capture_default_str();
  cmd->callback([options, verbose, homeWait, logLevel, &exitCode] {
    options->console = std::make_shared<DemoConsole>(*logLevel, *verbose);
    Engine::Log::SetConsoleEnabled(false);
    Engine::Log::AddSink(options->console);
    try {
      // A kept home is held for the whole demo; a fresh one is the demo's alone.
      std::optional<Engine::HomeLock> homeLock;
      // Declared before the road, the lock is released only after the road is gone.
      if (!options->home.empty()) homeLock = Engine::HomeLock::Acquire(options->home, *homeWait);
      DemoRoad road(*options);
      DemoRoad::Summary summary = road.Run();
      std::cout << DemoRoad::Describe(summary, options->out) << std::flush;
      exitCode = summary.Ok() ? 0 : 1;
    } catch (const std::exception& e) {
      Engine::Log::ErrorFormat("vestan demo: {0}", e.what());
      exitCode = 1;
    }
  });
}

}  // namespace Host
