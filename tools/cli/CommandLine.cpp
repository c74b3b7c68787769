#include "tools/cli/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#ifndef VESTAN_VERSION
#error "VESTAN_VERSION comes from the project's version in CMake"
#endif

namespace Vestan::Cli {

namespace {

// The console, from one level up.
class LevelConsoleSink : public Engine::LogSink {
 public:
  explicit LevelConsoleSink(Engine::LogLevel lowest) : lowest_(lowest) {}
  void Write(const Engine::LogEntry& entry) override {
    if (entry.level >= lowest_) console_.Write(entry);
  }

 private:
  Engine::LogLevel lowest_;
  Engine::ConsoleLogSink console_;
};

std::string CommandNames(CLI::App& app) {
  std::string names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    if (!names.empty()) names += ", ";
    names += command->get_name();
  }
  return names;
}

bool HasCommand(CLI::App& app, std::string_view name) {
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    if (command->get_name() == name) return true;
  return false;
}

int UsageError(const std::string& program, const std::string& what, const std::string& help) {
  std::fprintf(stderr, "%s: error: %s\nRun '%s --help' for more information.\n", program.c_str(), what.c_str(),
               help.c_str());
  return CommandLine::kUsageError;
}

CLI::Validator NumberCheck(bool zeroAllowed) {
  const std::string expected = zeroAllowed ? "a number of 0 or more" : "a number above 0";
  return CLI::Validator(
      [zeroAllowed, expected](std::string& text) -> std::string {
        double value = 0;
        if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) &&
            (value > 0 || (zeroAllowed && value == 0)))
          return {};
        return "expected " + expected + ", not '" + text + "'";
      },
      zeroAllowed ? "NUMBER >= 0" : "NUMBER > 0");
}

}  // namespace

const CLI::Validator CommandLine::PositiveNumber = NumberCheck(false);
const CLI::Validator CommandLine::NonNegativeNumber = NumberCheck(true);

std::string_view CommandLine::Version() { return VESTAN_VERSION; }

void CommandLine::AddVersionFlag(CLI::App& app, const std::string& program) {
  app.set_version_flag("--version", program + " " + std::string(Version()), "Print the version and end");
}

std::optional<int> CommandLine::Parse(CLI::App& app, int argc, char** argv, const std::string& program) {
  // CLI11 says only that a subcommand is required, or that an argument was not expected.
  if (!app.get_subcommands([](CLI::App*) { return true; }).empty()) {
    if (argc < 2) return UsageError(program, "a command is needed, one of: " + CommandNames(app), program);
    const std::string_view first = argv[1];
    if (!first.starts_with("-") && !HasCommand(app, first))
      return UsageError(program, "unknown command '" + std::string(first) + "'; the commands are: " + CommandNames(app),
                        program);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with their own output and exit code 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::vector<CLI::App*> given = app.get_subcommands();
    return UsageError(program, e.what(), given.empty() ? program : program + " " + given.front()->get_name());
  }
  return std::nullopt;
}

CLI::Option* CommandLine::AddLogLevelOption(CLI::App& cmd, Engine::LogLevel& level) {
  // The name becomes the level's number, which CLI11 then reads into the enum.
  CLI::Validator names(
      [](std::string& text) -> std::string {
        static const std::map<std::string, Engine::LogLevel> kLevels = {{"error", Engine::LogLevel::Error},
                                                                        {"warning", Engine::LogLevel::Warning},
                                                                        {"info", Engine::LogLevel::Info}};
        auto found = kLevels.find(CLI::detail::to_lower(text));
        if (found == kLevels.end()) return "expected error, warning or info, not '" + text + "'";
        text = std::to_string(static_cast<int>(found->second));
        return "";
      },
      "");
  return cmd
      .add_option("--log-level", level,
                  "The lowest level of the log lines shown: error, warning or info (default info)")
      ->transform(names)
      ->type_name("LEVEL");
}

void CommandLine::ShowConsoleFrom(Engine::LogLevel lowest) {
  static std::shared_ptr<LevelConsoleSink> sink;
  if (sink) Engine::Log::RemoveSink(sink);
  sink.reset();
  if (lowest == Engine::LogLevel::Info) {
    Engine::Log::SetConsoleEnabled(true);
    return;
  }
  sink = std::make_shared<LevelConsoleSink>(lowest);
  Engine::Log::SetConsoleEnabled(false);
  Engine::Log::AddSink(sink);
}

}  // namespace Vestan::Cli
