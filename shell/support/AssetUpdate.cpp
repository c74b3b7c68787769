#include "shell/support/AssetUpdate.h"

#include <openssl/evp.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/AssetCollection.h"
#include "shell/utils/FileUtil.h"
#include "shell/utils/HashUtil.h"

namespace Vestan::Support {

namespace fs = std::filesystem;
using Engine::Log;
using Engine::WebRequest;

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
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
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
      std::shared_ptr<WebRequest> request = WebRequest::Get(attempt.url);
      current = request;
      currentTime = static_cast<float>(Engine::Time::time());
      request->Send();
      co_await *request;
      saved = Judge(attempt, *request) && Save(attempt, *request);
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

bool AssetUpdate::Judge(const Attempt& attempt, const WebRequest& request) {
  if (request.IsNetworkError() || request.IsHttpError()) {
    Log::Warning("[AssetUpdate] error:" + request.GetError());
    return false;
  }
  const auto& bytes = request.GetData();
  auto received = static_cast<int64_t>(bytes.size());
  if (attempt.size >= 1 && received != attempt.size) {
    Log::WarningFormat("[AssetUpdate] size error {0}/{1}", received, attempt.size);
    return false;
  }
  if (attempt.sign && Utils::HashUtil::MD5Hash(bytes) != *attempt.sign) {
    Log::Warning("[AssetUpdate] sign error");
    return false;
  }
  if (attempt.sha256 && Sha256Hex(bytes) != *attempt.sha256) {
    Log::WarningFormat("[AssetUpdate] sha256 error {0}", attempt.filename);
    return false;
  }
  return true;
}

bool AssetUpdate::Save(const Attempt& attempt, const WebRequest& request) {
  std::string path = (fs::path(savePath.value_or("")) / attempt.filename).string();
  const auto& bytes = request.GetData();
  try {
    Utils::FileUtil::Save(path, bytes);
  } catch (const Engine::Error& e) {
    Log::Warning(std::string("[AssetUpdate] error:") + e.what());
    return false;
  }
  downloadSize = static_cast<int32_t>(static_cast<uint32_t>(downloadSize) + static_cast<uint32_t>(bytes.size()));
  Log::InfoFormat("[AssetUpdate] save:{0} size:{1}", path, bytes.size());
  return true;
}

}  // namespace Vestan::Support
