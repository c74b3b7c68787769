#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/WebRequest.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "shell/support/UpdateFailure.h"

namespace Vestan::Support {

// Downloads a file pair (a pack file and its description file) into the data folder, checks
// what arrived and reports once through OnDownloaded or OnFail. One pair at a time: the
// counters belong to the component.
class AssetUpdate : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "AssetUpdate";
  template <class V>
  static void Fields(V& v) {
    v("maxFileCount", &AssetUpdate::maxFileCount);
    v("stallTimeout", &AssetUpdate::stallTimeout);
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

  // Bytes of the current pair saved so far plus those of the request in flight.
  int32_t DownloadSize() const;
  // The smoothed speed in bytes per second; each call takes a new sample while a request runs.
  int32_t DownloadSpeed();

  std::optional<std::string> savePath;          // the data folder, set by DownloadAndSave
  int32_t failCount = 0;                        // failed attempts of the current pair, both files
  std::shared_ptr<Engine::WebRequest> current;  // the request in flight, none between requests
  float currentTime = 0;                        // frame time at which `current` was sent
  int32_t downloadSpeed = 0;
  int32_t downloadSize = 0;
  int32_t maxFileCount = 3;  // attempts per pair
  // Seconds without a byte of an answer before the request fails; connecting is bounded by it too.
  float stallTimeout = 30;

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

 private:
  struct Attempt {
    std::string url;
    std::string filename;
    std::string pair;  // the pack file's name, which decides where both files may go
    FileChecks checks;
    bool description = false;
  };
  Engine::Routine Download(Attempt attempt, std::function<void()> handler);
  // True when the arrived file passes every check; otherwise logs the warning of the first
  // check that failed.
  class BodyDigests;
  static bool Judge(const Attempt& attempt, const Engine::WebRequest& request, BodyDigests& body);
  // Gives the checked partial file its name; false (with a warning) when that fails.
  bool Keep(const std::string& partial, const std::string& target, uint64_t received);
};

}  // namespace Vestan::Support
