#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "shell/support/UpdateFailure.h"

namespace Vestan::Support {

// Downloads file pairs (a pack file and its description file) into the data folder, checks
// what arrived and reports each pair once through OnDownloaded or OnFail. Several pairs may be
// in flight at once, each with its own attempts; a pair that fails ends the others (their
// partial files stay, so a retry continues them).
class AssetUpdate : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "AssetUpdate";
  template <class V>
  static void Fields(V& v) {
    v("maxFileCount", &AssetUpdate::maxFileCount);
    v("stallTimeout", &AssetUpdate::stallTimeout);
    v("maxConcurrentDownloads", &AssetUpdate::maxConcurrentDownloads);
  }

  // What a downloaded file must match; each check is skipped while unset.
  struct FileChecks {
    int32_t size = 0;                   // 1 or more: the exact byte length
    std::optional<std::string> sign;    // MD5, 32 lower-case hex digits
    std::optional<std::string> sha256;  // 64 lower-case hex digits
  };

  // Starts the pair `filename` from `url` (the description file from url + ".des"). A `size`
  // of 1 or more must be the pack file's exact length; `sign` (MD5, lower-case hex) and
  // `sha256` (lower-case hex), when given, must match its bytes. Returns at once.
  void DownloadAndSave(const std::optional<std::string>& url, const std::optional<std::string>& filename, int32_t size,
                       const std::optional<std::string>& sign, const std::optional<std::string>& sha256 = std::nullopt);
  // The same with checks for both files of the pair. A description file must also decode (its
  // key and a text that begins with "{"), whatever its checks.
  void DownloadAndSave(const std::optional<std::string>& url, const std::optional<std::string>& filename,
                       const FileChecks& pack, const FileChecks& description);

  // Bytes saved since the pairs in flight began (the current pair's alone, one at a time) plus
  // those of every request in flight.
  int32_t DownloadSize() const;
  // The smoothed speed in bytes per second; each call takes a new sample while a request runs.
  int32_t DownloadSpeed();

  // Pairs in flight, in the order they started.
  size_t DownloadsInFlight() const { return pairs_.size(); }
  bool IsDownloading(const std::string& filename) const;
  // The pairs a caller may run at once: maxConcurrentDownloads, or the class-wide setting when
  // it is 0 or less; from 1 to kMostConcurrentDownloads.
  int32_t ConcurrentDownloads() const;
  static constexpr int32_t kMostConcurrentDownloads = 16;

  std::optional<std::string> savePath;          // the data folder, set by DownloadAndSave
  int32_t failCount = 0;                        // failed attempts of the pair that failed last, both files
  std::shared_ptr<Engine::WebRequest> current;  // the request sent last while it runs
  float currentTime = 0;                        // frame time at which `current` was sent
  int32_t downloadSpeed = 0;
  int32_t downloadSize = 0;  // bytes saved since the pairs in flight began
  int32_t maxFileCount = 3;  // attempts per pair
  // Seconds without a byte of an answer before the request fails; connecting is bounded by it too.
  float stallTimeout = 30;
  // Pairs the update flow downloads at once; 0: the class-wide setting.
  int32_t maxConcurrentDownloads = 0;
  // Class-wide: the pairs at once for components that set none (1: one after the other).
  static int32_t defaultMaxConcurrentDownloads;

  // Suffix of a file kept from a cut download so a retry asks only for the rest; its validator
  // (and the address it came from) is kept beside it, under the same name plus kTagSuffix.
  static constexpr const char* kPartialSuffix = ".partial";
  static constexpr const char* kTagSuffix = ".tag";

  // The request settings every update request shares: http or https only, the stall limit.
  void ConfigureRequest(Engine::WebRequest& request) const;
  // True when the first bytes of the file decode as a description file: a key length of 1 or
  // more, the whole key, and a text that begins with "{". Otherwise false with the reason.
  static bool IsDescriptionFile(const std::string& path, std::string& reason);

  // True when the name is a relative path that stays inside its folder.
  static bool IsInsideFolder(std::string_view filename);
  // SHA-256 as 64 lower-case hex digits.
  static std::string Sha256Hex(std::span<const uint8_t> bytes);

 protected:
  virtual void OnDownloaded(const std::string& filename);
  virtual void OnFail(const std::string& msg);
  // Ends the flow for one of its own reasons, with the reason's text.
  void Fail(UpdateFailure reason) { OnFail(std::string(TextOf(reason))); }
  // Ends every pair in flight without a notification; their partial files stay for a retry.
  void StopDownloads();

 private:
  struct Attempt {
    std::string url;
    std::string filename;
    std::string pair;  // the pack file's name, which decides where both files may go
    FileChecks checks;
    bool description = false;
  };
  // A pair in flight: its attempts and the routine of the file it is at.
  struct Pair {
    std::string filename;
    int32_t failCount = 0;
    std::shared_ptr<Engine::WebRequest> request;
    Engine::RoutineHandle routine;
  };
  Engine::Routine Download(Attempt attempt, std::shared_ptr<Pair> pair, std::function<void()> handler);
  void StartDownload(Attempt attempt, const std::shared_ptr<Pair>& pair, std::function<void()> handler);
  // The pair leaves the list before its notification, which may start the next one.
  void Forget(const Pair& pair);
  // A pair that cannot go on ends the others, then reports.
  void FailPair(const Pair& pair, const std::string& msg);
  // True when the arrived file passes every check; otherwise logs the warning of the first
  // check that failed.
  class BodyDigests;
  static bool Judge(const Attempt& attempt, const Engine::WebRequest& request, BodyDigests& body);
  // Gives the checked partial file its name; false (with a warning) when that fails.
  bool Keep(const std::string& partial, const std::string& target, uint64_t received);

  std::vector<std::shared_ptr<Pair>> pairs_;
};

}  // namespace Vestan::Support
