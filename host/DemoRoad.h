#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Host {

// The whole start-up road on the bundled demo: a loopback server for the demo's remote folder,
// the Start scene's update flow (the update downloads with progress), the game's boot and a
// scripted tour through the input simulator, with a picture per step and a short summary.
class DemoRoad {
 public:
  struct Options {
    std::filesystem::path content;  // the packer's output for the demo: shipped/ and remote/
    std::filesystem::path key;      // the private key that signed it
    std::filesystem::path out = "demo-out";
    std::filesystem::path home;  // empty: a fresh one, removed at the end
    bool window = false;
    // Where the log goes instead of the engine's console, kept across the road's resets of the
    // engine (which put the console back); none: the engine's console.
    std::shared_ptr<Engine::LogSink> console;
  };
  struct Step {
    std::string name;
    bool done = false;
    std::string detail;             // what was seen, or why the step failed
    std::filesystem::path picture;  // empty while this build cannot draw
  };
  struct Summary {
    std::string shippedVersion, version;  // the content version before and after the road
    long long packBytes = 0;              // bytes of pack and description files downloaded
    int packFiles = 0;
    double secondsToFirstGameFrame = 0;  // wall clock, from the Start scene's load
    std::vector<Step> steps;
    std::string motd;  // the update's text as the game shows it
    bool Ok() const;
  };

  explicit DemoRoad(Options options) : options_(std::move(options)) {}
  // Runs the road; throws std::runtime_error when it cannot start (no demo content, no port).
  Summary Run();
  static std::string Describe(const Summary& summary, const std::filesystem::path& out);

 private:
  // Resets the engine's class-wide state, the log's console staying as asked.
  void ResetEngine() const;

  Options options_;
};

}  // namespace Host
