#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace Vestan::Cli {

// The conventions every program of the project keeps on its command line: one version, usage
// errors that exit 2 and say what was wrong, and --log-level on the commands that log.
class CommandLine {
 public:
  // The exit code of a command line that cannot be used (an unknown command, a missing option, a
  // bad option value); a run that fails ends with 1.
  static constexpr int kUsageError = 2;

  // The project's version, the same for every program.
  static std::string_view Version();

  // --version, printing "<program> <version>".
  static void AddVersionFlag(CLI::App& app, const std::string& program);

  // Parses argv into app (running the callbacks of the commands given). Returns the exit code
  // when the program ends here: 0 after --help or --version, kUsageError after a usage error,
  // which is printed on standard error naming what was wrong (an unknown command is named, with
  // the list of commands). Returns none when the program goes on.
  static std::optional<int> Parse(CLI::App& app, int argc, char** argv, const std::string& program);

  // --log-level error|warning|info on cmd: the lowest level the console shows (default info).
  static CLI::Option* AddLogLevelOption(CLI::App& cmd, Engine::LogLevel& level);

  // The console shows only lines of at least that level from now on.
  static void ShowConsoleFrom(Engine::LogLevel lowest);

  // Checks with a message that says what was expected ("--frames: expected a number above 0,
  // not 'x'"): CLI11's own name a range up to the largest double.
  static const CLI::Validator PositiveNumber;
  static const CLI::Validator NonNegativeNumber;
};

}  // namespace Vestan::Cli
