/*
 * Registers a command line subcommand whose callback writes one of two Markdown references to
 * standard output and leaves the outcome in the caller's exit code.
 */
#include "host/ApiCommand.h"

#include <iostream>

#include "host/ApiReference.h"
#include "host/ContentReference.h"

namespace Host {

void ApiCommand::Add(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand(
      "api", "Print the script API reference as Markdown (docs/script-api.md is this output); with --content, the "
             "content format reference (docs/content-format.md)");
  // Static since parsing writes it and the callback reads it after Add has returned.
  static bool content = false;
  cmd->add_flag("--content", content, "The scene and template format: every component type with its fields");
  cmd->callback([&exitCode] {
    std::cout << (content ? ContentReference::GameMarkdown() : ApiReference::GameMarkdown());
    exitCode = std::cout.good() ? 0 : 1;
  });
}

}  // namespace Host
