#pragma once

#include <filesystem>
#include <string>

namespace Host {

struct RunOptions {
  std::filesystem::path shipped;
  std::filesystem::path home;
  std::string scene = "Start";
  int frames = 60;
  double framesPerSecond = 60;
  // Mount the content on the device and skip the update server (the scene is loaded directly).
  bool noUpdate = false;
};

// Sets the platform up, loads the first scene and runs frames on the manual clock. Returns the
// process exit code; every failure is reported on the log first.
int RunHeadless(const RunOptions& options);

}  // namespace Host
