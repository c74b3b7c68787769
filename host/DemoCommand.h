#pragma once

#include <CLI/CLI.hpp>

namespace Host {

// `vestan demo [--window] [--out DIR] [--home DIR] [--content DIR]`: the start-up road on the
// bundled demo.
class DemoCommand {
 public:
  static void Add(CLI::App& app, int& exitCode);
};

}  // namespace Host
