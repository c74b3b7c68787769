#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/MemoryAccount.h"
#include "engine/core/MemoryCharge.h"

namespace Engine {

// One section of a multipart form: a plain field (no file name) or a file.
struct FormSection {
  std::string name;
  std::vector<uint8_t> data;
  std::string fileName;     // empty: a plain field
  std::string contentType;  // empty: no content type is sent for the section
};

// An HTTP(S) or file request. Send() only starts it: the transfer runs on the network thread
// (one curl multi handle for every request, HTTP/2 streams shared where the server offers them),
// so it never waits for frames. PollAll(), called by the frame loop once per frame, hands the
// requests that ended back on the main thread: a request is done on some later frame, and
// everything the game sees of it changes on the main thread. Destroying a request in flight
// cancels it. Plain paths are fetched as file addresses.
//
// A POST whose caller gives no "Content-Type" is sent as "application/x-www-form-urlencoded";
// the plain POST (no data) is such an empty form. Certificates are always checked. Redirects
// are followed (up to 32, to http and https addresses only).
class WebRequest : public AsyncOperation {
 public:
  WebRequest(std::string method, std::string url);
  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  static std::unique_ptr<WebRequest> Get(std::string url);
  // POST of raw bytes with the given content type (empty: none set).
  static std::unique_ptr<WebRequest> Post(std::string url, std::vector<uint8_t> body, std::string contentType);
  // POST without data.
  static std::unique_ptr<WebRequest> Post(std::string url);
  // POST of a multipart form.
  static std::unique_ptr<WebRequest> PostForm(std::string url, std::vector<FormSection> sections);

  // Settings; they may only change before Send().
  void SetRequestHeader(std::string name, std::string value);
  void SetBody(std::vector<uint8_t> body);
  void AddFormSection(FormSection section);
  // Seconds for the whole transfer; 0: no time-out.
  void SetTimeout(int seconds);
  int GetTimeout() const { return timeout_; }
  // Saves the body into this file instead of memory. It is written under a temporary name next
  // to it and only takes the final name when the whole body arrived without an error.
  void SetDownloadFile(std::filesystem::path path);
  // Sees every piece of the body as it arrives, on the network thread, where it must touch
  // nothing the main thread uses until the request is done (the answer's headers are known).
  void SetBodyObserver(std::function<void(const uint8_t* data, size_t size)> observer);
  // For a body that goes to a file: sees the file's bytes in order once they are written, a
  // continued partial file's first bytes included, on the thread that writes the file (digests
  // taken beside the transfer). It must touch nothing the main thread uses until the request is
  // done. A file the observer cannot read back fails the request.
  void SetFileObserver(std::function<void(const uint8_t* data, size_t size)> observer);
  // Seconds without a byte of the answer before the request fails (0: no limit). The wait for
  // the first byte counts, so a server that accepts and stays silent fails too; a slow answer
  // that keeps moving is never cut.
  void SetStallTimeout(double seconds);
  // Seconds allowed to connect (0: curl's own limit).
  void SetConnectTimeout(double seconds);
  // Refuses every scheme but http and https (no file addresses), redirects included.
  void SetHttpOnly();
  // The body goes straight into this file, which is kept whatever the outcome (the caller
  // judges it). When the file already holds bytes and a validator (an ETag or a Last-Modified
  // date) is given, only the rest is asked for with Range and If-Range; an answer other than the
  // matching 206 rewrites the file from its start.
  void SetPartialFile(std::filesystem::path path, std::string validator);

  // The answer's body held in memory counts against the account (the script's cap, for requests
  // the script makes) while the request lives; a body that outgrows it fails the request with
  // "not enough memory ...". Set before Send.
  void ChargeTo(std::shared_ptr<MemoryAccount> account);
  // A request made while a script's native call runs counts against that script's cap too: the
  // request itself (kBytes, its transfer included) and what it holds to send (address, headers,
  // body, form sections), refused with MemoryLimitError before they are stored.
  static constexpr size_t kBytes = 8192;

  // Starts the transfer; throws Engine::Error when called twice.
  void Send();
  bool IsSent() const { return sent_; }

  bool IsDone() const override { return done_; }
  float GetProgress() const override { return GetDownloadProgress(); }

  // No answer (no connection, time-out, cut short, unreadable file and the like).
  bool IsNetworkError() const { return networkError_; }
  // An answer with status 400 or above.
  bool IsHttpError() const { return httpError_; }
  // Why the request failed: the transfer's error, or the status line ("HTTP/1.1 404 Not Found").
  // Empty when it did not fail.
  const std::string& GetError() const { return error_; }
  // HTTP status; 0 before an answer and for file addresses.
  long GetResponseCode() const { return responseCode_; }
  // Body bytes received so far (also when they go to a file).
  uint64_t GetDownloadedBytes() const { return received_.load(std::memory_order_relaxed); }
  // Bytes of the partial file that the answer continued; 0 when it was written from its start.
  uint64_t GetResumedFrom() const { return resumedFrom_.load(std::memory_order_relaxed); }
  // A header of the last answer (name in any case); empty when it has none. Read once done
  // (or from the body observer).
  std::string GetResponseHeader(std::string_view name) const;
  // 0 to 1: received bytes over the announced length (0 while it is unknown), 1 once done.
  float GetDownloadProgress() const;
  const std::vector<uint8_t>& GetData() const { return data_; }
  // The body bytes as they came (UTF-8 expected; a byte-order mark is kept).
  std::string GetText() const { return std::string(data_.begin(), data_.end()); }
  const std::string& GetMethod() const { return method_; }
  // The address as sent: a plain path in its file URI form.
  const std::string& GetUrl() const { return url_; }

  // Hands the requests that ended on the network thread back (they are done on return) and
  // grants the memory the charged ones asked for; never waits for the network.
  static void PollAll();
  static size_t InFlightCount();

 private:
  struct Transfer;

  friend class NetworkThread;

  void CheckNotSent() const;
  bool Configure();
  // On the main thread, once the network thread let the transfer go.
  void Complete(int curlCode);
  // The file the body goes to, as errors name it.
  std::string BodyFileName() const;
  // The first piece of a partial file's answer: continue the file or start it over.
  void DecideResume();
  // On the network thread: true (with the reason noted) when the answer stalled.
  bool Stalled(std::chrono::steady_clock::time_point now);
  // On the main thread: grows the memory charge a paused body asked for, or refuses it.
  void GrantCredit();
  void Fail(std::string error);
  void ReleaseTransfer();
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  // Room in data_ for bytes more; false when the bytes must wait for the main thread to charge
  // them (the transfer pauses) or were refused.
  bool HasCredit(size_t bytes, bool& refused);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static void ResetClassState();

  std::string method_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<uint8_t> body_;
  std::vector<FormSection> form_;
  int timeout_ = 0;
  std::filesystem::path downloadFile_;
  std::function<void(const uint8_t*, size_t)> bodyObserver_;
  std::function<void(const uint8_t*, size_t)> fileObserver_;
  std::filesystem::path partFile_;
  double stallTimeout_ = 0;
  double connectTimeout_ = 0;
  bool httpOnly_ = false;
  std::filesystem::path partialFile_;
  std::string validator_;
  uint64_t partialOffset_ = 0;  // bytes the partial file held when sent
  bool resumeDecided_ = false;
  std::atomic<uint64_t> resumedFrom_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;  // the network thread's
  std::string stallError_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;

  bool sent_ = false;
  bool done_ = false;
  bool networkError_ = false;
  bool httpError_ = false;
  std::string error_;
  long responseCode_ = 0;
  std::atomic<uint64_t> received_ = 0;
  std::atomic<int64_t> announcedLength_ = -1;  // the answer's length, -1 while unknown
  MemoryCharge sendCharge_;  // the request and what it sends
  // A charged body grows on the network thread only within the bytes the main thread charged.
  MemoryCharge dataCharge_;
  std::atomic<size_t> credit_ = 0;
  std::atomic<size_t> creditWanted_ = 0;  // set by a body paused for want of credit
  std::atomic<bool> creditRefused_ = false;
  std::string memoryError_;  // the main thread's: why the credit was refused
  bool fileAnswer_ = false;  // a charged body from a file address, charged whole before it is read
  std::vector<uint8_t> data_;
  std::string statusLine_;
  std::string writeError_;

  std::unique_ptr<Transfer> transfer_;
};

}  // namespace Engine
