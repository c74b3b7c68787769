#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/ScriptedTaps.h"

namespace Host {

struct RunOptions {
  std::filesystem::path shipped;
  std::filesystem::path home;
  std::string scene = "Start";
  int frames = 60;
  double framesPerSecond = 60;
  std::vector<ScriptedTap> taps;
  // Frames start no earlier than their frame time on the system clock, as on a device, so
  // network requests have the time they would have there.
  bool realtime = false;
};

// Sets the platform up, loads the first scene and runs frames on the manual clock. Returns the
// process exit code; every failure is reported on the log first.
int RunHeadless(const RunOptions& options);

}  // namespace Host
