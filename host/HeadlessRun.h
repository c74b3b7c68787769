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
  // The screen (or window) in pixels, portrait like a phone.
  int width = 720;
  int height = 1280;
  // Written with the last frame's picture when set.
  std::filesystem::path screenshot;
  // Numbered PNG frames written here every captureEvery seconds of frame time when set.
  std::filesystem::path captureFolder;
  double captureEvery = 1;
  // An SDL window on the real-time clock, until it is closed, instead of frames on the manual clock.
  bool window = false;
  std::vector<ScriptedTap> taps;
  // Frames start no earlier than their frame time on the system clock, as on a device, so
  // network requests have the time they would have there.
  bool realtime = false;
  // Mount the content on the device and skip the update server (the scene is loaded directly).
  bool noUpdate = false;
  // When set, the run ends early once this scene is the active one.
  std::string untilScene;
  // A run in which the game script failed to load or logged an error ends with exit code 1.
  bool strict = false;
};

// Reads "WIDTHxHEIGHT" (sides 1 to 8192); false for anything else.
bool ParseSize(const std::string& text, int& width, int& height);

// Writes the current frame as a PNG file; false (logged) when it cannot.
bool WritePicture(const std::filesystem::path& path);
// Sets drawing up: a window (with sound when there is an output) or the headless context, of
// the options' size. False (logged) when there is none.
bool StartDrawing(const RunOptions& options);

// Sets the platform up, loads the first scene and runs frames: headless on the manual clock,
// or in a window on the system clock. Returns the process exit code; every failure is reported
// on the log first.
int RunHeadless(const RunOptions& options);

}  // namespace Host
