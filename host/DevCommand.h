#pragma once

#include <CLI/CLI.hpp>

namespace Host {

// `vestan dev CONTENT_DIR [--window] [--scene NAME] ...`: packs, runs, watches and reloads.
class DevCommand {
 public:
  // Adds the subcommand; when it is chosen, its run sets exitCode.
  static void Add(CLI::App& app, int& exitCode);
};

}  // namespace Host
