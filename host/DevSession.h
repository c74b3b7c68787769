#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/HeadlessRun.h"

namespace Host {

struct DevOptions {
  std::filesystem::path content;  // the content folder: pack.json, Assets/, Shipped/
  std::filesystem::path cache;    // packs go to cache/out; empty: <content>/../.vestan-dev/<content name>
  // The app home, the scene, the screen, pictures and the window, as for `vestan run`; an empty
  // home is cache/home. frames 0: until the window closes or the process is stopped.
  RunOptions run;
  // Headless frames keep to the system clock, so a person can edit while it runs.
  bool paced = true;
  // Changes that come within this time of each other are one change (an editor's save-rename).
  double settleSeconds = 0.03;
  // Called after every frame with its number; false ends the session. For tests and benchmarks.
  std::function<bool(int frame)> afterFrame;
};

// `vestan dev`: packs the content into the cache (keeping the packs whose inputs did not
// change), runs it as `vestan run --no-update` does, watches the content folder, and on a change
// packs again and reloads: a change of the script image starts a fresh script domain and enters
// the game again (the old script's OnReload(nil) result reaches the new one's OnReload), any other
// change loads the scene again. One line per reload on standard output says what changed, what
// was packed and how long after the save the result was on screen; errors are on screen until
// the next reload.
class DevSession {
 public:
  explicit DevSession(DevOptions options);
  ~DevSession();
  DevSession(const DevSession&) = delete;
  DevSession& operator=(const DevSession&) = delete;

  // Returns the process exit code; every failure is reported on the log first.
  int Run();

  // What a changed file (relative to the content folder) asks for.
  enum class Change { None, Scene, Script };
  static Change Classify(const std::string& relativePath);
  static std::filesystem::path DefaultCache(const std::filesystem::path& content);

  const std::filesystem::path& home() const { return options_.run.home; }
  // The reload lines written so far, for tests.
  const std::vector<std::string>& reports() const { return reports_; }
  // The errors on screen ("" when none).
  std::string OverlayMessage() const;

 private:
  struct Pending;
  bool Pack(std::string& packed);
  void Reload(const Pending& change);
  void FinishReport();
  void Report(std::string line);

  DevOptions options_;
  std::filesystem::path shipped_;
  std::vector<std::string> reports_;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Host
