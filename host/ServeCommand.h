#pragma once

#include <CLI/CLI.hpp>

namespace Host {

// `vestan serve DIR [--port P] [--address A]`: the development update server.
class ServeCommand {
 public:
  // Adds the subcommand; when it is chosen, its run sets exitCode.
  static void Add(CLI::App& app, int& exitCode);
};

}  // namespace Host
