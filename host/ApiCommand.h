#pragma once

#include <CLI/CLI.hpp>

namespace Host {

// `vestan api`: prints the script API reference (Markdown) to standard output.
class ApiCommand {
 public:
  static void Add(CLI::App& app, int& exitCode);
};

}  // namespace Host
