#include "host/ApiCommand.h"

#include <iostream>

#include "host/ApiReference.h"

namespace Host {

void ApiCommand::Add(CLI::App& app, int& exitCode) {
  auto* cmd =
      app.add_subcommand("api", "Print the script API reference as Markdown (docs/script-api.md is this output)");
  cmd->callback([&exitCode] {
    std::cout << ApiReference::GameMarkdown();
    exitCode = std::cout.good() ? 0 : 1;
  });
}

}  // namespace Host
