#include "shell/support/AssetUpdate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/net/Url.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/AssetCollection.h"
#include "shell/core/DescriptionFileCodec.h"

namespace Vestan::Support {

namespace fs = std::filesystem;
using Engine::Log;
using Engine::WebRequest;

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string Hex(const unsigned char* digest, unsigned int length) {
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// The validator a retry may send in If-Range: a strong ETag, else the Last-Modified date (a
// weak ETag never matches a range).
std::string ValidatorOf(const WebRequest& request) {
  std::string etag = request.GetResponseHeader("ETag");
  if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
  return request.GetResponseHeader("Last-Modified");
}

// Notes where a partial file came from and how to continue it; without a validator there is
// nothing to continue, and the note goes. Never throws: it runs inside the transfer.
void WriteTag(const std::string& tag, const std::string& url, const std::string& validator) noexcept {
  std::error_code ec;
  if (validator.empty()) {
    fs::remove(tag, ec);
    return;
  }
  std::ofstream out(tag, std::ios::binary | std::ios::trunc);
  out << url << '\n' << validator << '\n';
}

// The validator of a partial file when it came from this address; empty otherwise.
std::string ReadTag(const std::string& tag, const std::string& url) {
  std::ifstream in(tag, std::ios::binary);
  std::string from, validator;
  if (!in || !std::getline(in, from) || !std::getline(in, validator) || from != url) return {};
  return validator;
}

struct Digests {
  std::string md5;
  std::string sha256;
};

}  // namespace

// The asked-for digests of a file, taken block by block as it is written, on the writer's
// thread (so they hide behind the transfer); read once the request is done.
class AssetUpdate::BodyDigests {
 public:
  BodyDigests(bool md5, bool sha256)
      : md5_(md5 ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free),
        sha_(sha256 ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free) {
    if ((md5 && (!md5_ || EVP_DigestInit_ex(md5_.get(), EVP_md5(), nullptr) != 1)) ||
        (sha256 && (!sha_ || EVP_DigestInit_ex(sha_.get(), EVP_sha256(), nullptr) != 1))) {
      throw Engine::Error("cannot start a digest");
    }
  }
  void Update(const uint8_t* data, size_t size) {
    if (md5_) EVP_DigestUpdate(md5_.get(), data, size);
    if (sha_) EVP_DigestUpdate(sha_.get(), data, size);
  }
  bool Any() const { return md5_ || sha_; }
  Digests Finish() {
    Digests out;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (md5_ && EVP_DigestFinal_ex(md5_.get(), digest, &length) == 1) out.md5 = Hex(digest, length);
    if (sha_ && EVP_DigestFinal_ex(sha_.get(), digest, &length) == 1) out.sha256 = Hex(digest, length);
    return out;
  }

 private:
  using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  Context md5_, sha_;
};

namespace {

bool IsBlank(const std::optional<std::string>& text) {
  if (!text) return true;
  for (unsigned char c : *text)
    if (!std::isspace(c)) return false;
  return true;
}

}  // namespace

int32_t AssetUpdate::defaultMaxConcurrentDownloads = 1;

namespace {
const bool kResetRegistered =
    Engine::ResetRegistry::Add("AssetUpdate", [] { AssetUpdate::defaultMaxConcurrentDownloads = 1; });
}  // namespace

int32_t AssetUpdate::ConcurrentDownloads() const {
  int32_t wanted = maxConcurrentDownloads >= 1 ? maxConcurrentDownloads : defaultMaxConcurrentDownloads;
  return std::clamp(wanted, 1, kMostConcurrentDownloads);
}

bool AssetUpdate::IsDownloading(const std::string& filename) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair->filename == filename; });
}

bool AssetUpdate::IsInsideFolder(std::string_view filename) {
  if (filename.empty() || filename.find('\0') != std::string_view::npos) return false;
  fs::path path(filename);
  if (path.has_root_path()) return false;
  fs::path normal = path.lexically_normal();
  // "a/.." is the folder itself, "a/" names no file.
  if (normal.empty() || normal == "." || !normal.has_filename()) return false;
  return *normal.begin() != "..";
}

std::string AssetUpdate::Sha256Hex(std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw Engine::Error("cannot compute a SHA-256 digest");
  }
  return Hex(digest, length);
}

void AssetUpdate::DownloadAndSave(const std::optional<std::string>& url, const std::optional<std::string>& filename,
                                  int32_t size, const std::optional<std::string>& sign,
                                  const std::optional<std::string>& sha256) {
  DownloadAndSave(url, filename, FileChecks{size, sign, sha256}, FileChecks{});
}

void AssetUpdate::DownloadAndSave(const std::optional<std::string>& url, const std::optional<std::string>& filename,
                                  const FileChecks& pack, const FileChecks& description) {
  if (IsBlank(url)) {
    StopDownloads();
    Fail(UpdateFailure::UrlEmpty);
    return;
  }
  if (pairs_.empty()) {
    downloadSpeed = 0;
    downloadSize = 0;
  }
  failCount = 0;
  savePath = Core::AssetBundleLoader::Instance().GetPath(true);
  Log::InfoFormat("[AssetUpdate] {0} -> {1}", *url, *savePath);
  if (!Engine::Url::IsHttp(*url)) {
    // Addresses come from update manifests: they must never read local files into the data folder.
    std::string scheme = Engine::Url::Scheme(*url);
    Log::WarningFormat("[AssetUpdate] refused {0}: the scheme is \"{1}\", not http or https", *url,
                       scheme.empty() ? "(none)" : scheme);
    StopDownloads();
    Fail(UpdateFailure::DownloadFail);
    return;
  }

  std::string name = filename.value_or("");
  Attempt packAttempt{*url, name, name, pack, false};
  Attempt descriptionAttempt{*url + Core::AssetCollection::DesExt, name + Core::AssetCollection::DesExt, name,
                             description, true};
  auto pair = std::make_shared<Pair>();
  pair->filename = name;
  pairs_.push_back(pair);
  StartDownload(std::move(descriptionAttempt), pair, [this, pair, packAttempt] {
    StartDownload(packAttempt, pair, [this, pair, name = packAttempt.filename] {
      Forget(*pair);
      OnDownloaded(name);
    });
  });
}

void AssetUpdate::StartDownload(Attempt attempt, const std::shared_ptr<Pair>& pair, std::function<void()> handler) {
  Engine::RoutineHandle routine = StartRoutine(Download(std::move(attempt), pair, std::move(handler)));
  // A pair that ended at once (a refused name) is no longer listed and has nothing to stop.
  if (std::find(pairs_.begin(), pairs_.end(), pair) != pairs_.end()) pair->routine = routine;
}

void AssetUpdate::Forget(const Pair& pair) {
  std::erase_if(pairs_, [&](const auto& listed) { return listed.get() == &pair; });
}

void AssetUpdate::FailPair(const Pair& pair, const std::string& msg) {
  Forget(pair);
  StopDownloads();
  OnFail(msg);
}

void AssetUpdate::StopDownloads() {
  // Stopping a routine drops its request, which cancels the transfer; a partial file keeps the
  // bytes written so far, and its note lets the next attempt ask for the rest.
  auto stopped = std::move(pairs_);
  pairs_.clear();
  for (const auto& pair : stopped) {
    pair->routine.Stop();
    pair->request.reset();
  }
  current.reset();
}

void AssetUpdate::ConfigureRequest(WebRequest& request) const {
  request.SetHttpOnly();
  request.SetStallTimeout(stallTimeout);
  request.SetConnectTimeout(stallTimeout);
}

bool AssetUpdate::IsDescriptionFile(const std::string& path, std::string& reason) {
  // The key and the text's first byte are enough: at most 1 + 255 + 1 bytes.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(1 + Core::DescriptionFileCodec::kMaxFileKeyLength + 1);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.empty()) {
    reason = "the file is empty";
    return false;
  }
  size_t keyLength = head[0];
  if (keyLength == 0) {
    reason = "its key length is 0";
    return false;
  }
  if (head.size() < 1 + keyLength + 1) {
    reason = "it is shorter than its key and text";
    return false;
  }
  head.resize(1 + keyLength + 1);
  try {
    Core::DescriptionFile file = Core::DescriptionFileCodec().Decode(head, path);
    if (file.text.empty() || file.text.front() != '{') {
      reason = "its text does not begin with \"{\"";
      return false;
    }
  } catch (const Engine::Error& e) {
    reason = e.what();
    return false;
  }
  return true;
}

int32_t AssetUpdate::DownloadSize() const {
  auto total = static_cast<uint32_t>(downloadSize);
  for (const auto& pair : pairs_) {
    if (pair->request)
      total += static_cast<uint32_t>(pair->request->GetResumedFrom() + pair->request->GetDownloadedBytes());
  }
  return static_cast<int32_t>(total);
}

int32_t AssetUpdate::DownloadSpeed() {
  if (!current) return downloadSpeed;
  float elapsed = static_cast<float>(Engine::Time::time()) - currentTime;
  // No frame time has passed since the request was sent: no sample yet.
  if (elapsed <= 0) return downloadSpeed;
  auto received = static_cast<float>(static_cast<int32_t>(current->GetDownloadedBytes()));
  float rate = received / elapsed;
  auto sample = rate >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(rate);
  downloadSpeed =
      downloadSpeed >= 1 ? static_cast<int32_t>((static_cast<int64_t>(downloadSpeed) + sample) / 2) : sample;
  return downloadSpeed;
}

void AssetUpdate::OnDownloaded(const std::string& filename) {
  Log::Info("[AssetUpdate] download complete: " + filename);
}

void AssetUpdate::OnFail(const std::string& msg) { Log::Info("[AssetUpdate] " + msg); }

Engine::Routine AssetUpdate::Download(Attempt attempt, std::shared_ptr<Pair> pair, std::function<void()> handler) {
  std::optional<std::string> failure;
  try {
    for (;;) {
      Log::Info("[AssetUpdate] download:" + attempt.url);
      bool saved = false;
      if (!IsInsideFolder(attempt.pair)) {
        // Names come from update manifests: a pack must never be written outside the data folder.
        Log::WarningFormat("[AssetUpdate] refused the file name \"{0}\": it must be a relative path inside {1}",
                           attempt.pair, savePath.value_or(""));
      } else {
        // The body goes to a partial file beside the target and takes the target's name only once
        // it passed every check, so a pack cut short never counts as present. A cut answer that
        // carried a validator stays, and the next attempt asks only for the rest.
        const std::string target = (fs::path(savePath.value_or("")) / attempt.filename).string();
        const std::string partial = target + kPartialSuffix;
        const std::string tag = partial + kTagSuffix;
        std::shared_ptr<WebRequest> request = WebRequest::Get(attempt.url);
        ConfigureRequest(*request);
        request->SetPartialFile(partial, ReadTag(tag, attempt.url));
        auto digests =
            std::make_shared<BodyDigests>(attempt.checks.sign.has_value(), attempt.checks.sha256.has_value());
        WebRequest* answer = request.get();
        request->SetBodyObserver([answer, tag, url = attempt.url, first = true](const uint8_t*, size_t) mutable {
          if (!first) return;
          first = false;
          // Noted before the body, so even a killed process leaves a partial file it can continue.
          WriteTag(tag, url, ValidatorOf(*answer));
        });
        // The digests cover the whole file, a continued one's first bytes included.
        if (digests->Any()) {
          request->SetFileObserver([digests](const uint8_t* data, size_t size) { digests->Update(data, size); });
        }
        current = request;
        pair->request = request;
        currentTime = static_cast<float>(Engine::Time::time());
        request->Send();
        co_await *request;
        const uint64_t total = request->GetResumedFrom() + request->GetDownloadedBytes();
        if (request->GetResumedFrom() > 0) {
          Log::InfoFormat("[AssetUpdate] resumed {0} at {1}", attempt.filename, request->GetResumedFrom());
        }
        saved = Judge(attempt, *request, *digests);
        std::string reason;
        if (saved && attempt.description && !IsDescriptionFile(partial, reason)) {
          Log::WarningFormat("[AssetUpdate] description error {0}: {1}", attempt.filename, reason);
          saved = false;
        }
        saved = saved && Keep(partial, target, total);
        std::error_code ec;
        bool continuable = !saved && request->IsNetworkError() && !ReadTag(tag, attempt.url).empty() &&
                           fs::file_size(partial, ec) > 0 && !ec;
        if (!continuable) {
          fs::remove(partial, ec);
          fs::remove(tag, ec);
        }
        if (current == request) current.reset();
        pair->request.reset();
      }

      if (saved) {
        handler();
        co_return;
      }
      failCount = ++pair->failCount;
      if (pair->failCount < maxFileCount) continue;
      FailPair(*pair, std::string(TextOf(UpdateFailure::DownloadFail)));
      co_return;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Whatever went wrong, the pair ends with a notification.
  if (current == pair->request) current.reset();
  pair->request.reset();
  Log::ErrorFormat("[AssetUpdate] the download of {0} stopped: {1}", attempt.filename, *failure);
  FailPair(*pair, *failure);
}

bool AssetUpdate::Judge(const Attempt& attempt, const WebRequest& request, BodyDigests& body) {
  if (request.IsNetworkError() || request.IsHttpError()) {
    Log::Warning("[AssetUpdate] error:" + request.GetError());
    return false;
  }
  auto received = static_cast<int64_t>(request.GetResumedFrom() + request.GetDownloadedBytes());
  const FileChecks& checks = attempt.checks;
  if (checks.size >= 1 && received != checks.size) {
    Log::WarningFormat("[AssetUpdate] size error {0}/{1}", received, checks.size);
    return false;
  }
  if (!checks.sign && !checks.sha256) return true;
  Digests digests = body.Finish();
  if (checks.sign && digests.md5 != *checks.sign) {
    Log::Warning("[AssetUpdate] sign error");
    return false;
  }
  if (checks.sha256 && digests.sha256 != *checks.sha256) {
    Log::WarningFormat("[AssetUpdate] sha256 error {0}", attempt.filename);
    return false;
  }
  return true;
}

bool AssetUpdate::Keep(const std::string& partial, const std::string& target, uint64_t received) {
  // On the device before it takes the name: after a power cut the name never holds half a file.
  int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
  bool flushed = fd >= 0 && ::fsync(fd) == 0;
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (!flushed || ::rename(partial.c_str(), target.c_str()) != 0) {
    if (flushed) error = errno;
    Log::WarningFormat("[AssetUpdate] error:cannot save {0}: {1}", target, std::strerror(error));
    return false;
  }
  downloadSize = static_cast<int32_t>(static_cast<uint32_t>(downloadSize) + static_cast<uint32_t>(received));
  Log::InfoFormat("[AssetUpdate] save:{0} size:{1}", target, received);
  return true;
}

}  // namespace Vestan::Support
