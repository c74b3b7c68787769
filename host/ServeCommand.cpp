/*
 * Registers the serve subcommand and, when the command line picks it, runs a StaticServer on the
 * calling thread, turning the outcome into an exit code.
 */
#include "host/ServeCommand.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "host/StaticServer.h"
#include "tools/cli/CommandLine.h"

namespace Host {

namespace {

struct ServeOptions {
  std::filesystem::path folder;
  int port = 8080;
  std::string address = "127.0.0.1";
  Engine::LogLevel logLevel = Engine::LogLevel::Info;
};

}  // namespace

void ServeCommand::Add(CLI::App& app, int& exitCode) {
  // Add returns before the command line is parsed, so the options live on the heap; the callback's
  // copy of the pointer keeps the references handed to add_option valid.
  auto options = std::make_shared<ServeOptions>();
  auto* cmd =
      app.add_subcommand("serve", "Serve a folder (a packer's remote/ folder) over HTTP, one log line per request");
  cmd->add_option("DIR", options->folder, "The folder to serve")->required()->check(CLI::ExistingDirectory);
  cmd->add_option("--port", options->port, "The port (0: a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cmd->add_option("--address", options->address, "The address to listen on (0.0.0.0: every interface)")
      ->capture_default_str();
  Vestan::Cli::CommandLine::AddLogLevelOption(*cmd, options->logLevel);
  // exitCode is held by reference, so the caller's variable must outlive the parse.
  cmd->callback([options, &exitCode] {
    Vestan::Cli::CommandLine::ShowConsoleFrom(options->logLevel);
    try {
      StaticServer server(options->folder);
      server.Listen(options->address, options->port);
      // Listen blocks while it serves, so this is reached only after the server has stopped.
      exitCode = 0;
    } catch (const std::exception& e) {
      // An address that cannot be bound arrives here as an exception.
      Engine::Log::ErrorFormat("Cannot serve {0}: {1}", options->folder.string(), e.what());
      exitCode = 1;
    }
  });
}

}  // namespace Host
