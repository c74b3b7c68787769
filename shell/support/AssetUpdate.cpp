#include "shell/support/AssetUpdate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/AssetCollection.h"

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

std::string TemporaryNameFor(const std::string& target) {
  static uint64_t counter = 0;
  return target + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".download";
}

struct Digests {
  std::string md5;
  std::string sha256;
};

}  // namespace

// The asked-for digests of a body, taken piece by piece while it arrives, so nothing is read
// twice.
class AssetUpdate::BodyDigests {
 public:
  BodyDigests(bool md5, bool sha256)
      : md5_(md5 ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free), sha_(sha256 ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free) {
    if ((md5 && (!md5_ || EVP_DigestInit_ex(md5_.get(), EVP_md5(), nullptr) != 1)) ||
        (sha256 && (!sha_ || EVP_DigestInit_ex(sha_.get(), EVP_sha256(), nullptr) != 1))) {
      throw Engine::Error("cannot start a digest");
    }
  }
  void Update(const uint8_t* data, size_t size) {
    if (md5_) EVP_DigestUpdate(md5_.get(), data, size);
    if (sha_) EVP_DigestUpdate(sha_.get(), data, size);
  }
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
  if (IsBlank(url)) {
    OnFail("UrlEmpty");
    return;
  }
  downloadSpeed = 0;
  downloadSize = 0;
  failCount = 0;
  savePath = Core::AssetBundleLoader::Instance().GetPath(true);
  Log::InfoFormat("[AssetUpdate] {0} -> {1}", *url, *savePath);

  std::string name = filename.value_or("");
  Attempt pack{*url, name, name, size, sign, sha256};
  Attempt description{*url + Core::AssetCollection::DesExt, name + Core::AssetCollection::DesExt, name, 0,
                      std::nullopt, std::nullopt};
  StartRoutine(Download(std::move(description), [this, pack] {
    StartRoutine(Download(pack, [this, name = pack.filename] { OnDownloaded(name); }));
  }));
}

int32_t AssetUpdate::DownloadSize() const {
  if (!current) return downloadSize;
  return static_cast<int32_t>(static_cast<uint32_t>(downloadSize) +
                              static_cast<uint32_t>(current->GetDownloadedBytes()));
}

int32_t AssetUpdate::DownloadSpeed() {
  if (!current) return downloadSpeed;
  float elapsed = static_cast<float>(Engine::Time::time()) - currentTime;
  // No frame time has passed since the request was sent: no sample yet.
  if (elapsed <= 0) return downloadSpeed;
  auto received = static_cast<float>(static_cast<int32_t>(current->GetDownloadedBytes()));
  float rate = received / elapsed;
  auto sample = rate >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(rate);
  downloadSpeed = downloadSpeed >= 1 ? static_cast<int32_t>((static_cast<int64_t>(downloadSpeed) + sample) / 2) : sample;
  return downloadSpeed;
}

void AssetUpdate::OnDownloaded(const std::string& filename) { Log::Info("[AssetUpdate] download complete: " + filename); }

void AssetUpdate::OnFail(const std::string& msg) { Log::Info("[AssetUpdate] " + msg); }

Engine::Routine AssetUpdate::Download(Attempt attempt, std::function<void()> handler) {
  for (;;) {
    Log::Info("[AssetUpdate] download:" + attempt.url);
    bool saved = false;
    if (!IsInsideFolder(attempt.pair)) {
      // Names come from update manifests: a pack must never be written outside the data folder.
      Log::WarningFormat("[AssetUpdate] refused the file name \"{0}\": it must be a relative path inside {1}",
                         attempt.pair, savePath.value_or(""));
    } else {
      // The body streams to a temporary file beside the target and takes the target's name only
      // once it passed every check, so a pack cut short never counts as present.
      const std::string target = (fs::path(savePath.value_or("")) / attempt.filename).string();
      const std::string temporary = TemporaryNameFor(target);
      std::shared_ptr<WebRequest> request = WebRequest::Get(attempt.url);
      request->SetDownloadFile(temporary);
      auto digests = std::make_shared<BodyDigests>(attempt.sign.has_value(), attempt.sha256.has_value());
      request->SetBodyObserver([digests](const uint8_t* data, size_t size) { digests->Update(data, size); });
      current = request;
      currentTime = static_cast<float>(Engine::Time::time());
      request->Send();
      co_await *request;
      saved = Judge(attempt, *request, *digests) && Keep(temporary, target, request->GetDownloadedBytes());
      if (!saved) {
        std::error_code ec;
        fs::remove(temporary, ec);
      }
      if (current == request) current.reset();
    }

    if (saved) {
      handler();
      co_return;
    }
    if (++failCount < maxFileCount) continue;
    OnFail("DownloadFail");
    co_return;
  }
}

bool AssetUpdate::Judge(const Attempt& attempt, const WebRequest& request, BodyDigests& body) {
  if (request.IsNetworkError() || request.IsHttpError()) {
    Log::Warning("[AssetUpdate] error:" + request.GetError());
    return false;
  }
  auto received = static_cast<int64_t>(request.GetDownloadedBytes());
  if (attempt.size >= 1 && received != attempt.size) {
    Log::WarningFormat("[AssetUpdate] size error {0}/{1}", received, attempt.size);
    return false;
  }
  if (!attempt.sign && !attempt.sha256) return true;
  Digests digests = body.Finish();
  if (attempt.sign && digests.md5 != *attempt.sign) {
    Log::Warning("[AssetUpdate] sign error");
    return false;
  }
  if (attempt.sha256 && digests.sha256 != *attempt.sha256) {
    Log::WarningFormat("[AssetUpdate] sha256 error {0}", attempt.filename);
    return false;
  }
  return true;
}

bool AssetUpdate::Keep(const std::string& temporary, const std::string& target, uint64_t received) {
  // On the device before it takes the name: after a power cut the name never holds half a file.
  int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  bool flushed = fd >= 0 && ::fsync(fd) == 0;
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (!flushed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    if (flushed) error = errno;
    Log::WarningFormat("[AssetUpdate] error:cannot save {0}: {1}", target, std::strerror(error));
    return false;
  }
  downloadSize = static_cast<int32_t>(static_cast<uint32_t>(downloadSize) + static_cast<uint32_t>(received));
  Log::InfoFormat("[AssetUpdate] save:{0} size:{1}", target, received);
  return true;
}

}  // namespace Vestan::Support
