// vestan-pack: turns a content folder into packs, description files, update manifests and
// single-bundle web files. See tools/pack/README.md for the content folder and its pack.json.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string_view>

#include "tools/cli/CommandLine.h"
#include "tools/pack/ManifestSigner.h"
#include "tools/pack/Packer.h"

namespace {

using Vestan::Cli::CommandLine;

// "vestan-pack keygen OUT": a fresh signing key pair for the update manifests.
int KeyGen(int argc, char** argv) {
  CLI::App app{"vestan-pack keygen: makes an Ed25519 key pair for signing the update manifests"};
  std::string out;
  app.add_option("out", out, "Private key file to make (PEM, owner-only); the public key goes to OUT.pub")->required();
  if (auto ended = CommandLine::Parse(app, argc, argv, "vestan-pack keygen")) return *ended;
  try {
    std::string publicKey = Vestan::Pack::ManifestSigner::MakeKeyPair(out);
    std::printf("private key: %s (keep it secret, never ship it)\npublic key:  %s.pub\n%s\n", out.c_str(), out.c_str(),
                publicKey.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vestan-pack: error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "keygen") return KeyGen(argc - 1, argv + 1);
  CLI::App app{
      "vestan-pack: packs a content folder (Assets/ and pack.json) for the app and the update server\n"
      "  vestan-pack keygen OUT   makes a key pair for --sign-key"};
  CommandLine::AddVersionFlag(app, "vestan-pack");
  Vestan::Pack::PackOptions options;
  std::string seed;
  int fileKeyLength = 0;
  bool quiet = false;
  app.add_option("content", options.contentDir, "Content folder holding Assets/ and pack.json")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("-o,--output", options.outputDir,
                 "Output folder; gets shipped/, remote/ and web/ (an empty folder or an earlier output)")
      ->required();
  app.add_option("-c,--config", options.configFile, "Configuration file (default: <content>/pack.json)");
  app.add_option("--seed", seed,
                 "Make the description files' keys from this number, so the same input gives the same bytes");
  app.add_option("--file-key-length", fileKeyLength,
                 "Length of each description file's key, 1 to 255 (default: "
                 "the configuration's fileKeyLength, else 16)")
      ->check(CLI::Range(1, 255));
  app.add_option("--describe-key", options.describeKey,
                 "Description master key, exactly 4 printable ASCII characters; the app must be built with the "
                 "same key (default: the build's VESTAN_DESCRIBE_KEY)");
  app.add_option("--sign-key", options.signKeyFile,
                 "Ed25519 private key (PEM, from 'vestan-pack keygen'): signs remote/update.txt and puts the public "
                 "key into shipped/update.txt, so the app accepts only manifests signed with it")
      ->check(CLI::ExistingFile);
  app.add_option("--previous", options.previousDir,
                 "An earlier release's remote/ folder: keep its packs as published and put only the new and "
                 "changed bundles into this version's update pack (pack.json \"updatePack\")")
      ->check(CLI::ExistingDirectory);
  app.add_flag("-q,--quiet", quiet, "Print only warnings, errors and the summary");
  Engine::LogLevel logLevel = Engine::LogLevel::Info;
  CommandLine::AddLogLevelOption(app, logLevel);
  if (auto ended = CommandLine::Parse(app, argc, argv, "vestan-pack")) return *ended;
  CommandLine::ShowConsoleFrom(logLevel);

  if (!seed.empty()) {
    try {
      size_t used = 0;
      options.seed = std::stoull(seed, &used, 0);
      if (used != seed.size()) throw std::invalid_argument(seed);
    } catch (const std::exception&) {
      std::cerr << "vestan-pack: error: --seed must be a whole number from 0 to 18446744073709551615, got '" << seed
                << "'\n";
      return CommandLine::kUsageError;
    }
  }
  if (fileKeyLength) options.fileKeyLength = fileKeyLength;

  const bool terminal = isatty(fileno(stdout));
  if (!quiet) {
    options.progress = [terminal](const Vestan::Pack::PackProgress& p) {
      // One line rewritten in place on a terminal; one line per step in a log.
      std::string line = "[" + std::to_string(p.step) + "/" + std::to_string(p.total) + "] " + p.text;
      if (terminal) {
        std::printf("\r\033[K%s", line.c_str());
        if (p.step == p.total) std::printf("\n");
      } else {
        std::printf("%s\n", line.c_str());
      }
      std::fflush(stdout);
    };
  }
  try {
    auto summary = Vestan::Pack::Packer(options).Run();
    std::printf("%s", summary.Format().c_str());
    return 0;
  } catch (const std::exception& e) {
    if (terminal && !quiet) std::printf("\n");
    std::fflush(stdout);
    std::cerr << "vestan-pack: error: " << e.what() << "\n";
    return 1;
  }
}
