#include "engine/net/WebRequest.h"

#include "engine/scene/World.h"

#include <curl/curl.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/net/FileWriter.h"
#include "engine/net/Url.h"

namespace Engine {

// The curl handles of a request in flight; released as soon as it ends.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  int fd = -1;                         // the body's file until its first byte
  std::unique_ptr<FileWriter> writer;  // then the file's writer
  // Zeroed so that Complete() can tell from the first character whether curl left a message of its
  // own.
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// The thread that runs every transfer. It alone touches the curl multi handle and the easy
// handles while they are in it; the main thread hands requests over and takes them back
// through the lists below, under the mutex.
class NetworkThread {
 public:
  // Never destroyed, so requests that outlive the statics can still be released; the thread
  // itself ends at exit.
  static NetworkThread& Instance() {
    static NetworkThread* thread = new NetworkThread;
    static struct StopAtExit {
      ~StopAtExit() { thread->Stop(); }
    } stopAtExit;
    return *thread;
  }

  // Main thread: the transfer starts on the network thread.
  void Add(WebRequest* request) {
    Start();
    {
      std::lock_guard lock(mutex_);
      toAdd_.push_back(request);
    }
    curl_multi_wakeup(multi_);
    inFlight_.push_back(request);
  }

  // Main thread: on return the network thread no longer touches the request.
  void Remove(WebRequest* request) {
    Forget(inFlight_, request);
    if (!multi_) return;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
      // No thread to ask: the multi handle is this thread's.
      if (!Forget(toAdd_, request) && !ForgetFinished(request) && Forget(running_, request)) {
        curl_multi_remove_handle(multi_, request->transfer_->easy);
      }
      return;
    }
    if (Forget(toAdd_, request) || ForgetFinished(request)) return;
    toRemove_.push_back(request);
    curl_multi_wakeup(multi_);
    removed_.wait(lock, [&] { return std::find(toRemove_.begin(), toRemove_.end(), request) == toRemove_.end(); });
  }

  // Main thread: continues a transfer paused by its body.
  void Resume(WebRequest* request) {
    {
      std::lock_guard lock(mutex_);
      toResume_.push_back(request);
    }
    curl_multi_wakeup(multi_);
  }

  // Main thread: the requests that ended since the last call, with their curl results.
  std::vector<std::pair<WebRequest*, int>> TakeFinished() {
    std::vector<std::pair<WebRequest*, int>> out;
    if (!multi_) return out;
    std::lock_guard lock(mutex_);
    out.swap(finished_);
    for (const auto& entry : out) Forget(inFlight_, entry.first);
    return out;
  }

  const std::vector<WebRequest*>& InFlight() const { return inFlight_; }

  // Main thread: ends the thread and fails every request in flight.
  void Reset() {
    Stop();
    auto inFlight = inFlight_;
    inFlight_.clear();
    for (WebRequest* request : inFlight) {
      if (request->transfer_ && request->transfer_->easy) curl_multi_remove_handle(multi_, request->transfer_->easy);
      std::error_code ec;
      if (!request->partFile_.empty()) std::filesystem::remove(request->partFile_, ec);
      request->partFile_.clear();
      request->Fail("the request was aborted");
    }
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
    toAdd_.clear();
    toRemove_.clear();
    toResume_.clear();
    finished_.clear();
    running_.clear();
    stopping_ = false;
  }

 private:
  // Stalls are looked for this often at least; with nothing running, only the main thread's
  // orders wake the thread.
  static constexpr int kWakeMilliseconds = 100;
  static constexpr int kIdleMilliseconds = 10000;

  void Start() {
    if (thread_.joinable()) return;
    if (!multi_) {
      multi_ = curl_multi_init();
      if (!multi_) throw Error("cannot start the network: curl_multi_init failed");
      // Several transfers to one server share an HTTP/2 connection where it offers one.
      curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    }
    thread_ = std::thread(&NetworkThread::Run, this);
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
  }

  static bool Forget(std::vector<WebRequest*>& list, WebRequest* request) {
    auto at = std::find(list.begin(), list.end(), request);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
  }

  bool ForgetFinished(WebRequest* request) {
    auto at = std::find_if(finished_.begin(), finished_.end(), [&](const auto& e) { return e.first == request; });
    if (at == finished_.end()) return false;
    finished_.erase(at);
    return true;
  }

  // Network thread, under the mutex.
  void Finish(WebRequest* request, int code) {
    curl_multi_remove_handle(multi_, request->transfer_->easy);
    Forget(running_, request);
    finished_.emplace_back(request, code);
  }

  // Network thread: takes what the main thread handed over; false when the thread is to end.
  bool TakeOrders() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      for (WebRequest* request : toAdd_) {
        request->lastActivity_ = std::chrono::steady_clock::now();
        if (curl_multi_add_handle(multi_, request->transfer_->easy) == CURLM_OK) {
          running_.push_back(request);
        } else {
          finished_.emplace_back(request, CURLE_FAILED_INIT);
        }
      }
      toAdd_.clear();
      for (WebRequest* request : toRemove_) {
        if (Forget(running_, request)) curl_multi_remove_handle(multi_, request->transfer_->easy);
        ForgetFinished(request);
      }
      toRemove_.clear();
      for (WebRequest* request : toResume_) {
        // Resuming may deliver the held piece of the body at once.
        if (std::find(running_.begin(), running_.end(), request) != running_.end()) {
          curl_easy_pause(request->transfer_->easy, CURLPAUSE_CONT);
        }
      }
      toResume_.clear();
    }
    removed_.notify_all();
    return true;
  }

  void Run() {
    while (TakeOrders()) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      CollectEnded();
      // Woken early by the network, by curl's own timers and by the main thread's orders.
      curl_multi_poll(multi_, nullptr, 0, running_.empty() ? kIdleMilliseconds : kWakeMilliseconds, nullptr);
    }
  }

  // Network thread: the transfers that ended or stalled go to the finished list.
  void CollectEnded() {
    std::lock_guard lock(mutex_);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* owner = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      if (owner) Finish(reinterpret_cast<WebRequest*>(owner), message->data.result);
    }
    // Stalls are measured in real time: the network does not follow the frame clock.
    auto now = std::chrono::steady_clock::now();
    auto running = running_;
    for (WebRequest* request : running) {
      if (request->Stalled(now)) Finish(request, CURLE_OPERATION_TIMEDOUT);
    }
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::vector<WebRequest*> inFlight_;  // the main thread's: sent and not yet handed back
  std::vector<WebRequest*> running_;   // the network thread's: in the multi handle

  std::mutex mutex_;
  std::condition_variable removed_;
  std::vector<WebRequest*> toAdd_;
  std::vector<WebRequest*> toRemove_;
  std::vector<WebRequest*> toResume_;
  std::vector<std::pair<WebRequest*, int>> finished_;
  bool stopping_ = false;
};

namespace {

std::string TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

// The counter keeps two downloads of one target apart within a process: the first call for "a.png"
// gives "a.png.1.part". Staying in the target's folder lets the final rename work without crossing
// file systems.
std::filesystem::path PartFileFor(const std::filesystem::path& target) {
  static uint64_t counter = 0;
  auto name = target.filename().string() + "." + std::to_string(++counter) + ".part";
  return target.parent_path() / name;
}

// Asks for everything from the given offset on: 900 bytes held gives "bytes=900-".
void SetRange(std::vector<std::pair<std::string, std::string>>& headers, uint64_t from, const std::string& validator) {
  headers.emplace_back("Range", "bytes=" + std::to_string(from) + "-");
  // Without the validator's match the server sends the whole file, never a piece of another one.
  headers.emplace_back("If-Range", validator);
}

// Loopback downloads run far faster with a larger receive buffer than curl's 16 KiB.
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr long kMaxRedirects = 32;
// The most a body kept in memory sets aside up front, whatever length the answer announces.
constexpr curl_off_t kMaxReserveBytes = 16 << 20;
const char kEmptyBody[] = "";

// The length of the file a file address names; 0 when it cannot be found (the transfer reports
// the error).
uint64_t LocalFileLength(const std::string& url) {
  CURLU* parsed = curl_url();
  char* path = nullptr;
  uint64_t length = 0;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
    std::error_code ec;
    length = std::filesystem::file_size(path, ec);
    if (ec) length = 0;
  }
  curl_free(path);
  curl_url_cleanup(parsed);
  return length;
}

}  // namespace

WebRequest::WebRequest(std::string method, std::string url) {
  sendCharge_.Change(0, kBytes + url.size(), "a web request");
  method_ = std::move(method);
  url_ = Url::FromPathOrAddress(url);
}

WebRequest::~WebRequest() {
  if (transfer_) {
    // The network thread lets go of the transfer before its handles and files are released.
    NetworkThread::Instance().Remove(this);
    ReleaseTransfer();
    std::error_code ec;
    if (!partFile_.empty()) std::filesystem::remove(partFile_, ec);
  }
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_unique<WebRequest>("GET", std::move(url));
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<uint8_t> body, std::string contentType) {
  auto request = std::make_unique<WebRequest>("POST", std::move(url));
  request->SetBody(std::move(body));
  if (!contentType.empty()) request->SetRequestHeader("Content-Type", std::move(contentType));
  return request;
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url) {
  return std::make_unique<WebRequest>("POST", std::move(url));
}

std::unique_ptr<WebRequest> WebRequest::PostForm(std::string url, std::vector<FormSection> sections) {
  auto request = std::make_unique<WebRequest>("POST", std::move(url));
  for (auto& section : sections) request->AddFormSection(std::move(section));
  return request;
}

void WebRequest::CheckNotSent() const {
  if (sent_) throw Error("WebRequest " + url_ + ": settings cannot change after Send");
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  CheckNotSent();
  for (auto& header : headers_) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
      sendCharge_.Change(header.second.size(), value.size(), "a request header");
      header.second = std::move(value);
      return;
    }
  }
  sendCharge_.Change(0, sizeof(headers_[0]) + name.size() + value.size(), "a request header");
  headers_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetBody(std::vector<uint8_t> body) {
  CheckNotSent();
  sendCharge_.Change(body_.size(), body.size(), "a request body");
  body_ = std::move(body);
}

void WebRequest::AddFormSection(FormSection section) {
  CheckNotSent();
  sendCharge_.Change(0,
                     sizeof(section) + section.name.size() + section.data.size() + section.fileName.size() +
                         section.contentType.size(),
                     "a form section");
  form_.push_back(std::move(section));
}

void WebRequest::SetTimeout(int seconds) {
  CheckNotSent();
  timeout_ = std::max(seconds, 0);
}

void WebRequest::SetDownloadFile(std::filesystem::path path) {
  CheckNotSent();
  downloadFile_ = std::move(path);
}

void WebRequest::SetBodyObserver(std::function<void(const uint8_t* data, size_t size)> observer) {
  CheckNotSent();
  bodyObserver_ = std::move(observer);
}

void WebRequest::SetFileObserver(std::function<void(const uint8_t* data, size_t size)> observer) {
  CheckNotSent();
  fileObserver_ = std::move(observer);
}

void WebRequest::SetStallTimeout(double seconds) {
  CheckNotSent();
  stallTimeout_ = std::max(seconds, 0.0);
}

void WebRequest::SetConnectTimeout(double seconds) {
  CheckNotSent();
  connectTimeout_ = std::max(seconds, 0.0);
}

void WebRequest::SetHttpOnly() {
  CheckNotSent();
  httpOnly_ = true;
}

void WebRequest::SetPartialFile(std::filesystem::path path, std::string validator) {
  CheckNotSent();
  partialFile_ = std::move(path);
  validator_ = std::move(validator);
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    // The lengths are compared first because a string_view need not end in a null. When a header
    // came several times, the first one is returned.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

void WebRequest::Send() {
  if (sent_) throw Error("WebRequest " + url_ + ": already sent");
  sent_ = true;
  static bool ready = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return ResetRegistry::Add("WebRequest", &WebRequest::ResetClassState);
  }();
  (void)ready;
  transfer_ = std::make_unique<Transfer>();
  if (!Configure()) return;
  NetworkThread::Instance().Add(this);
  // The frame loop takes the ended requests back once a frame, before the frame's routines
  // wait on them.
  World::Current().AddSystem("web-requests", FramePhase::Input, &WebRequest::PollAll);
}

bool WebRequest::Configure() {
  auto& t = *transfer_;
  t.easy = curl_easy_init();
  if (!t.easy) {
    Fail("cannot start the transfer of " + url_);
    return false;
  }
  if (!partialFile_.empty()) {
    std::error_code ec;
    if (partialFile_.has_parent_path()) std::filesystem::create_directories(partialFile_.parent_path(), ec);
    uint64_t held = std::filesystem::file_size(partialFile_, ec);
    if (ec) held = 0;
    bool resume = held > 0 && !validator_.empty();
    // Read too: a continued file is read back for the file observer.
    t.fd = ::open(partialFile_.c_str(), resume ? O_RDWR | O_CLOEXEC : O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (t.fd < 0 || (resume && ::lseek(t.fd, 0, SEEK_END) < 0)) {
      Fail("cannot write " + partialFile_.string() + ": " + std::strerror(errno));
      return false;
    }
    if (resume) {
      partialOffset_ = held;
      SetRange(headers_, held, validator_);
    }
  } else if (!downloadFile_.empty()) {
    std::error_code ec;
    if (downloadFile_.has_parent_path()) std::filesystem::create_directories(downloadFile_.parent_path(), ec);
    partFile_ = PartFileFor(downloadFile_);
    t.fd = ::open(partFile_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (t.fd < 0) {
      Fail("cannot write " + downloadFile_.string() + ": " + std::strerror(errno));
      partFile_.clear();
      return false;
    }
  }

  if (dataCharge_.Counts() && partialFile_.empty() && downloadFile_.empty() && Url::Scheme(url_) == "file") {
    // A file's answer cannot pause for the main thread to charge it: its length is charged first.
    fileAnswer_ = true;
    try {
      uint64_t length = LocalFileLength(url_);
      dataCharge_.Resize(static_cast<size_t>(length), "the answer of " + Log::Cut(url_, 256));
      credit_.store(static_cast<size_t>(length), std::memory_order_release);
    } catch (const MemoryLimitError& e) {
      Fail(e.what());
      return false;
    }
  }

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, httpOnly_ ? "http,https" : "http,https,file");
  if (connectTimeout_ > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_ * 1000));
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  // HTTP/2 where TLS offers it. A secure transfer waits to learn whether a connection being
  // opened can be shared rather than opening one more; plain http is never shared.
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  if (url_.starts_with("https:")) curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(timeout_));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);

  if (method_ == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (!form_.empty()) {
      t.mime = curl_mime_init(e);
      for (const auto& section : form_) {
        curl_mimepart* part = curl_mime_addpart(t.mime);
        curl_mime_name(part, section.name.c_str());
        curl_mime_data(part, reinterpret_cast<const char*>(section.data.data()), section.data.size());
        if (!section.fileName.empty()) curl_mime_filename(part, section.fileName.c_str());
        if (!section.contentType.empty()) curl_mime_type(part, section.contentType.c_str());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    } else {
      // Never a null body: curl would read one from standard input.
      const char* body = body_.empty() ? kEmptyBody : reinterpret_cast<const char*>(body_.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    }
    if (method_ != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }

  // No "Expect: 100-continue" round trip before bodies.
  t.headers = curl_slist_append(t.headers, "Expect:");
  for (const auto& [name, value] : headers_) {
    t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  return true;
}

size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<WebRequest*>(self);
  size_t bytes = size * count;
  auto& t = *request->transfer_;
  request->lastActivity_ = std::chrono::steady_clock::now();
  if (request->announcedLength_.load(std::memory_order_relaxed) < 0) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      request->announcedLength_.store(length, std::memory_order_relaxed);
    }
  }
  if (!request->partialFile_.empty() && !request->resumeDecided_) request->DecideResume();
  if (!request->writeError_.empty()) return 0;
  if (t.fd >= 0 || t.writer) {
    // Nothing may be thrown through curl.
    try {
      if (!t.writer) {
        // The file's writer starts with the body, once it is known whether the file is continued.
        t.writer =
            std::make_unique<FileWriter>(t.fd, request->BodyFileName(), request->resumedFrom_, request->fileObserver_);
        t.fd = -1;
      }
      // A failed write stops the transfer; Complete reports the writer's error.
      if (t.writer->Failed()) return 0;
      t.writer->Write(reinterpret_cast<const uint8_t*>(data), bytes);
    } catch (const std::exception& e) {
      request->writeError_ = "cannot write " + request->BodyFileName() + ": " + e.what();
      return 0;
    }
  } else {
    if (request->data_.empty() && !request->dataCharge_.Counts()) {
      curl_off_t length = -1;
      if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
        // The announced length is the server's word: beyond the cap the bytes must come first.
        request->data_.reserve(static_cast<size_t>(std::min<curl_off_t>(length, kMaxReserveBytes)));
      }
    }
    bool refused = false;
    if (!request->HasCredit(bytes, refused)) return refused ? 0 : CURL_WRITEFUNC_PAUSE;
    // One block copy: inserting char into a byte vector would go element by element.
    size_t at = request->data_.size();
    request->data_.resize(at + bytes);
    std::memcpy(request->data_.data() + at, data, bytes);
  }
  request->received_.fetch_add(bytes, std::memory_order_relaxed);
  if (request->bodyObserver_) request->bodyObserver_(reinterpret_cast<const uint8_t*>(data), bytes);
  return bytes;
}

bool WebRequest::HasCredit(size_t bytes, bool& refused) {
  if (!dataCharge_.Counts()) return true;
  if (creditRefused_.load(std::memory_order_acquire)) {
    refused = true;
    return false;
  }
  size_t needed = data_.size() + bytes;
  size_t credit = credit_.load(std::memory_order_acquire);
  if (needed > credit && fileAnswer_) {
    writeError_ = "cannot read " + url_ + ": it grew while it was read";
    refused = true;
    return false;
  }
  if (needed > credit) {
    // The account is the main thread's: the body waits for PollAll to charge the bytes.
    creditWanted_.store(needed, std::memory_order_release);
    return false;
  }
  if (data_.capacity() < credit) data_.reserve(credit);
  return true;
}

void WebRequest::GrantCredit() {
  size_t wanted = creditWanted_.exchange(0, std::memory_order_acquire);
  if (wanted == 0) return;
  // Grown by doubling, as the vector would, but charged before it is allocated. The announced
  // length is not trusted: a server may claim any.
  size_t capacity = std::max(wanted, credit_.load(std::memory_order_relaxed) * 2);
  try {
    dataCharge_.Resize(capacity, "the answer of " + Log::Cut(url_, 256));
    credit_.store(capacity, std::memory_order_release);
  } catch (const MemoryLimitError& e) {
    memoryError_ = e.what();
    creditRefused_.store(true, std::memory_order_release);
  }
  NetworkThread::Instance().Resume(this);
}

void WebRequest::ChargeTo(std::shared_ptr<MemoryAccount> account) {
  CheckNotSent();
  dataCharge_ = MemoryCharge(std::move(account));
}

// Gets one header line per call, line end included: "Content-Length: 42\r\n" is stored as
// "Content-Length" and "42". The blank line that closes the headers has no colon and is passed
// over.
size_t WebRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<WebRequest*>(self);
  size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Each response (redirects, "100 Continue") starts with its status line; the last one counts.
  request->lastActivity_ = std::chrono::steady_clock::now();
  if (line.starts_with("HTTP/")) {
    request->statusLine_ = TrimLineEnd(line);
    // Drops the headers of an earlier answer, such as a redirect, so they do not mix with those of
    // the final one.
    request->responseHeaders_.clear();
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    request->responseHeaders_.emplace_back(std::string(line.substr(0, colon)), TrimLineEnd(value));
  }
  return bytes;
}

std::string WebRequest::BodyFileName() const { return (partialFile_.empty() ? downloadFile_ : partialFile_).string(); }

void WebRequest::DecideResume() {
  resumeDecided_ = true;
  if (partialOffset_ == 0) return;
  long code = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &code);
  // "bytes 900-999/1000": the piece must start where the file ends.
  std::string range = GetResponseHeader("Content-Range");
  std::string expected = "bytes " + std::to_string(partialOffset_) + "-";
  if (code == 206 && range.rfind(expected, 0) == 0) {
    resumedFrom_ = partialOffset_;
    return;
  }
  // The whole file came (or something else): start the file over. No byte was written yet.
  int fd = transfer_->fd;
  if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
    writeError_ = "cannot write " + partialFile_.string() + ": " + std::strerror(errno);
  }
}

bool WebRequest::Stalled(std::chrono::steady_clock::time_point now) {
  if (stallTimeout_ <= 0) return false;
  if (std::chrono::duration<double>(now - lastActivity_).count() < stallTimeout_) return false;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", stallTimeout_);
  stallError_ = "no data from " + url_ + " for " + seconds + " s";
  return true;
}

float WebRequest::GetDownloadProgress() const {
  if (done_) return 1.0f;
  int64_t length = announcedLength_.load(std::memory_order_relaxed);
  if (length <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(GetDownloadedBytes()) / static_cast<double>(length)));
}

void WebRequest::Complete(int curlCode) {
  auto& t = *transfer_;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  std::string transferError = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlCode));
  if (!memoryError_.empty()) writeError_ = memoryError_;
  if (t.writer) {
    // The file is whole (as far as the body went) once the writer is done.
    std::string error = t.writer->Finish();
    if (!error.empty() && writeError_.empty()) writeError_ = std::move(error);
  }
  if (t.fd >= 0) {
    if (::close(t.fd) != 0 && curlCode == CURLE_OK && writeError_.empty()) {
      writeError_ = "cannot write " + BodyFileName() + ": " + std::strerror(errno);
    }
    t.fd = -1;
  }
  ReleaseTransfer();

  if (!partialFile_.empty() && !resumeDecided_ && partialOffset_ > 0 && responseCode_ != 206 && curlCode == CURLE_OK) {
    // An answer without a body still replaces what the file held.
    std::error_code ec;
    std::filesystem::resize_file(partialFile_, 0, ec);
  }
  if (!stallError_.empty()) {
    networkError_ = true;
    error_ = stallError_;
  } else if (!writeError_.empty()) {
    networkError_ = true;
    error_ = writeError_;
  } else if (curlCode != CURLE_OK) {
    networkError_ = true;
    error_ = transferError;
  } else if (responseCode_ >= 400) {
    httpError_ = true;
    error_ = statusLine_.empty() ? "HTTP " + std::to_string(responseCode_) : statusLine_;
  }

  if (!partFile_.empty()) {
    std::error_code ec;
    if (!networkError_ && !httpError_) {
      std::filesystem::rename(partFile_, downloadFile_, ec);
      if (ec) {
        networkError_ = true;
        error_ = "cannot write " + downloadFile_.string() + ": " + ec.message();
      }
    }
    if (networkError_ || httpError_) std::filesystem::remove(partFile_, ec);
    partFile_.clear();
  }
  done_ = true;
}

// Ends a request without a curl result. It does not take the request off the in-flight list, so a
// caller failing a listed request must call Forget() itself.
void WebRequest::Fail(std::string error) {
  ReleaseTransfer();
  networkError_ = true;
  error_ = std::move(error);
  done_ = true;
}

void WebRequest::ReleaseTransfer() {
  if (!transfer_) return;
  auto& t = *transfer_;
  // Out of the multi handle already: the network thread let it go.
  if (t.easy) curl_easy_cleanup(t.easy);
  if (t.mime) curl_mime_free(t.mime);
  if (t.headers) curl_slist_free_all(t.headers);
  t.writer.reset();
  if (t.fd >= 0) ::close(t.fd);
  transfer_.reset();
}

void WebRequest::PollAll() {
  auto& network = NetworkThread::Instance();
  for (auto [request, code] : network.TakeFinished()) request->Complete(code);
  for (WebRequest* request : network.InFlight()) {
    if (request->dataCharge_.Counts()) request->GrantCredit();
  }
}

size_t WebRequest::InFlightCount() { return NetworkThread::Instance().InFlight().size(); }

void WebRequest::ResetClassState() { NetworkThread::Instance().Reset(); }

}  // namespace Engine
