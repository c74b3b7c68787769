#include "shell/app/AutoUpdate.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/net/Url.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/AssetCollection.h"
#include "shell/core/Loader.h"
#include "shell/core/ShellRegistration.h"
#include "shell/manifest/ManifestSignature.h"
#include "shell/net/Network.h"
#include "shell/support/DownloadDebris.h"
#include "shell/support/InstalledFiles.h"
#include "shell/utils/FileUtil.h"
#include "shell/utils/JsonMapper.h"
#include "shell/utils/TimeUtil.h"

namespace App {

namespace fs = std::filesystem;
using Engine::Log;
using Engine::PreferenceStore;
using Engine::WebRequest;
using Vestan::Core::AssetBundleLoader;
using Vestan::Support::UpdateFailure;

namespace {

// A missing text, an empty one and one of white space alone all count as blank.
bool IsBlank(const std::optional<std::string>& text) {
  if (!text) return true;
  // The unsigned type matters: std::isspace is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  for (unsigned char c : *text)
    if (!std::isspace(c)) return false;
  return true;
}

// The range covers the codes 9 to 13, so the result does not depend on the locale.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A 32-bit signed decimal integer with optional surrounding white space and a leading sign;
// none when the text is anything else or does not fit.
std::optional<int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches empty input as well as a sign with no digits after it.
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after every digit keeps the 64-bit value from overflowing on long input. The bound
    // is one above INT32_MAX because "-2147483648" is valid; the same digits without the minus are
    // refused after the loop.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A non-negative float with one decimal, shown as the float's 7 significant digits rounded
// half away from zero ("0.0").
std::string OneDecimal(float value) {
  // For 1.5 the text is "1.500000e+00": the digit at index 0, six more at 2 to 7, and the
  // exponent's sign at index 9. That gives n = 1500000 and exponent 0, so shift is -5, the divisor
  // is 100000 and tenths is (1500000 + 50000) / 100000 = 15, shown as "1.5".
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(value));
  // d.dddddde±x: seven digits N and the exponent e, value = N * 10^(e-6).
  int64_t n = digits[0] - '0';
  for (int i = 2; i <= 7; ++i) n = n * 10 + (digits[i] - '0');
  int exponent = std::atoi(digits + 9);
  // Tenths: N * 10^(e-5), rounded half up.
  int shift = exponent - 5;
  int64_t tenths = n;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) tenths *= 10;
  } else if (shift < -18) {
    tenths = 0;
  } else {
    int64_t divisor = 1;
    for (int i = 0; i < -shift; ++i) divisor *= 10;
    tenths = (n + divisor / 2) / divisor;
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void SetActive(const Engine::Ref<Engine::SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// Replaces every occurrence; a value of none removes the placeholder. The placeholder must not be
// empty, or the search would match without moving on.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::optional<std::string>& value) {
  std::string replacement = value.value_or("");
  size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    text.replace(at, placeholder.size(), replacement);
    // Continuing behind the inserted text keeps a value that contains its own placeholder from
    // being expanded again without end.
    at += replacement.size();
  }
}

}  // namespace

// "1.2.3" becomes ((1 * 1000) + 2) * 1000 + 3 = 1002003. A skipped part does not shift the number,
// so "1.x.3" gives 1003, and the count of parts matters too: "1.2" gives 1002 but "1.2.0" gives
// 1002000. A missing or empty text is 0.
int32_t AutoUpdate::_VerToInt(const std::optional<std::string>& ver) {
  if (!ver || ver->empty()) return 0;
  uint32_t number = 0;  // unsigned, so the shifts wrap around as 32-bit arithmetic does
  std::string_view rest(*ver);
  for (;;) {
    size_t dot = rest.find('.');
    // At the last part dot is npos, and substr then takes all that remains.
    if (auto part = ParseInt32(rest.substr(0, dot))) number = number * 1000u + static_cast<uint32_t>(*part);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return static_cast<int32_t>(number);
}

// Each limit still belongs to the smaller unit: 1024 stays "1024", 1536 becomes "1.5KB", 1048576
// is "1024.0KB" and 1572864 is "1.5MB". A negative size leaves by the first branch, so OneDecimal
// gets the non-negative value it needs.
std::string AutoUpdate::_GetFileSize(int32_t size) {
  if (size <= 1024) return std::to_string(size);
  float kilobytes = static_cast<float>(size) * 0.0009765625f;
  if (size <= 1048576) return OneDecimal(kilobytes) + "KB";
  return OneDecimal(kilobytes * 0.0009765625f) + "MB";
}

void AutoUpdate::Start() {
  _text = loadingLabel ? std::optional<std::string>(loadingLabel->GetText()) : std::nullopt;
  Engine::Screen::SetSleepTimeout(Engine::Screen::NeverSleep);
  Vestan::RegisterJsonTypes();
  Vestan::Utils::JsonMapper::Install();

  auto& store = AssetBundleLoader::Instance();
  _baseDataPath = (fs::path(store.GetPath(false)) / kManifestName).string();
  _currDataPath = (fs::path(store.GetPath(true)) / kManifestName).string();

  // A bundle found damaged when it opens: its pack's record goes, so the pack is read, checked and
  // fetched again, on this start when the mount found it, else on the next.
  store.onDamagedPack = [self = Engine::Ref<AutoUpdate>(this),
                         dataFolder = store.GetPath(true)](const std::string& pack) {
    const std::string prefix = (fs::path(dataFolder) / "").string();
    if (pack.rfind(prefix, 0) != 0) return;
    Vestan::Support::InstalledFiles record = Vestan::Support::InstalledFiles::Load();
    record.Forget(pack.substr(prefix.size()));
    record.Save();
    if (self) self->_damagedWhileMounting = true;
  };

  // Scenes cannot name a method for a button, so the retry control is the error panel's button.
  if (errPanel) {
    if (auto* retry = errPanel->GetComponentInChildren<Engine::Button>(true)) {
      Engine::Ref<AutoUpdate> self(this);
      retry->onClick.Add([self] {
        if (self) self->OnClickTryAgain();
      });
    }
  }

  // The flow, one step handing on to the next: clean what a killed start left, read the shipped
  // manifest, copy the shipped packs out, read the installed manifest and pick the address,
  // fetch and check the remote manifest, download the missing packs one at a time, mount them,
  // and only then save the remote manifest as installed, so a start killed anywhere before
  // finds the last good manifest and checks again.
  _Guarded([this] {
    // Before anything is installed or fetched: what a start killed half-way left behind.
    Vestan::Support::DownloadDebris::Clean(AssetBundleLoader::Instance().GetPath(true));
    _ReadBg();
    StartRoutine(_ReadBaseData());
  });
}

// Covers only what the step throws while it runs. The routines catch for themselves because code
// after a co_await is resumed from elsewhere, outside this try.
void AutoUpdate::_Guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    _FailOnException(e.what());
  }
}

void AutoUpdate::_FailOnException(const std::string& what) {
  Log::ErrorFormat("[AssetUpdate] the update flow stopped: {0}", what);
  OnFail(what);
}

void AutoUpdate::_StopWith(const std::string& reason) {
  Log::Error(reason);
  OnFail(reason);
}

void AutoUpdate::Update() {
  if (DownloadsInFlight() == 0 || _isDownloadCompleted) return;
  if (ConcurrentDownloads() > 1) {
    _ShowBatchProgress();
    return;
  }
  if (loadingBar && current) loadingBar->SetValue(current->GetDownloadProgress());
  if (loadingLabel) {
    loadingLabel->SetText(Log::Format("{0} {1} ({2}/{3})", _text.value_or(""), _remoteFile.value_or(""),
                                      _GetFileSize(DownloadSize()), _GetFileSize(_remoteFileSize)));
  }
}

void AutoUpdate::_ShowBatchProgress() {
  // Several pairs at once: the line and the bar count the whole batch, named by the first pair
  // of the list still in flight.
  const int32_t total = static_cast<int32_t>(std::min<int64_t>(_batchBytes, INT32_MAX));
  if (loadingBar) {
    loadingBar->SetValue(total > 0 ? std::min(1.0f, static_cast<float>(DownloadSize()) / static_cast<float>(total))
                                   : 0.0f);
  }
  if (!loadingLabel) return;
  std::string first;
  for (const auto& item : *_remoteData->list) {
    if (IsDownloading(item.file.value_or(""))) {
      first = item.file.value_or("");
      break;
    }
  }
  loadingLabel->SetText(
      Log::Format("{0} {1} ({2}/{3})", _text.value_or(""), first, _GetFileSize(DownloadSize()), _GetFileSize(total)));
}

void AutoUpdate::_ReadBg() {
  Engine::Transform* bgTransform = GetTransform()->Find("Bg");
  // Only a direct child named "Bg" is accepted, not one found deeper in the tree.
  if (!bgTransform || bgTransform->GetParent() != GetTransform()) return;
  auto* background = bgTransform->GetSceneObject()->GetComponent<Engine::RawImage>();
  if (!background) return;
  Engine::Ref<Engine::RawImage> target(background);
  Vestan::Network::SharedNetwork()->LoadTexture(
      (fs::path(AssetBundleLoader::Instance().GetPath(false)) / kBackgroundName).string(),
      [target](std::shared_ptr<Engine::Texture2D> texture) {
        // The load may finish after the image is gone. A missing texture leaves the picture the
        // scene already shows.
        if (target && texture) target->SetTexture(std::move(texture));
      },
      nullptr);
}

Engine::Routine AutoUpdate::_ReadBaseData() {
  std::optional<std::string> failure;
  try {
    std::shared_ptr<WebRequest> request = WebRequest::Get(Engine::Url::FromPath(_baseDataPath));
    request->Send();
    co_await *request;
    if (request->IsNetworkError() || request->IsHttpError()) {
      Log::Error(request->GetError());
      co_return;
    }
    std::string text = request->GetText();
    request.reset();

    try {
      PreferenceStore::SetString(_key_local, text);
    } catch (const Engine::Error& e) {
      Log::WarningFormat("{0}: not kept under \"{1}\": {2}", _baseDataPath, _key_local, e.what());
    }
    try {
      _baseData = UpdateData::Parse(text, _baseDataPath);
    } catch (const UpdateDataError& e) {
      Log::Error(e.what());
      co_return;
    }
    if (!_baseData->version || !_baseData->list) {
      Log::ErrorFormat("{0}: the shipped manifest needs a \"version\" and a \"list\"", _baseDataPath);
      _baseData.reset();
      co_return;
    }
    Log::Info("BaseVersion:" + *_baseData->version);
    _installing = true;
    _CheckFilesInStreamingAssets();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) _FailOnException(*failure);
}

std::string AutoUpdate::InstalledShippedVersion() { return PreferenceStore::GetString(_key_install_version); }

void AutoUpdate::_CheckFilesInStreamingAssets() {
  auto& store = AssetBundleLoader::Instance();
  const std::string dataFolder = store.GetPath(true);
  const std::string shippedVersion = _baseData->version.value_or("");
  std::string installed = InstalledShippedVersion();
  if (installed != shippedVersion) {
    Log::Info("LastInstallVersion:" + installed);
    // The files go before the new version is noted, so a start cut short while deleting, or a
    // deletion that failed, deletes again next time instead of keeping the old version's
    // manifest and packs.
    if (auto failure = _EmptyFolder(dataFolder)) {
      _StopWith(*failure);
      return;
    }
    PreferenceStore::SetString(_key_install_version, shippedVersion);
  }

  for (const auto& item : *_baseData->list) {
    const std::string name = item.file.value_or("");
    if (!Vestan::Support::AssetUpdate::IsInsideFolder(name)) {
      Log::ErrorFormat(
          "{0}: refused the shipped file name \"{1}\": it must be a relative path inside the shipped folder",
          _baseDataPath, name);
      return;
    }
    std::error_code ec;
    if (fs::exists(fs::path(dataFolder) / name, ec)) continue;
    // The description file first: a pack file in the data folder always has its description.
    const std::string des = name + Vestan::Core::AssetCollection::DesExt;
    Engine::Ref<AutoUpdate> self(this);
    _CopyFile(des, dataFolder, [self, name, dataFolder] {
      if (!self) return;
      self->_CopyFile(name, dataFolder, [self] {
        if (self) self->_Guarded([&] { self->_CheckFilesInStreamingAssets(); });
      });
    });
    return;
  }
  _CheckRemote();
}

std::optional<std::string> AutoUpdate::_EmptyFolder(const std::string& folder) {
  std::optional<std::string> failure;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    Log::Info("Delete:" + it->path().string());
    std::error_code removeError;
    fs::remove(it->path(), removeError);
    if (removeError && !failure)
      failure = Log::Format("cannot delete {0}: {1}", it->path().string(), removeError.message());
  }
  if (ec) return Log::Format("cannot empty the data folder {0}: {1}", folder, ec.message());
  return failure;
}

void AutoUpdate::_CopyFile(const std::string& path, const std::string& downPath, std::function<void()> callback) {
  const std::string source = (fs::path(AssetBundleLoader::Instance().GetPath(false)) / path).string();
  const std::string target = (fs::path(downPath) / path).string();
  Engine::Ref<AutoUpdate> self(this);
  Vestan::Network::SharedNetwork()->Load(
      source,
      [self, source, target, callback](std::vector<uint8_t> bytes) {
        if (!self) return;
        Log::InfoFormat("StreamingAssets -> {0} ({1})", target, bytes.size());
        // The copy keeps the shipped layout: no folder is made for it.
        std::error_code ec;
        if (!fs::is_directory(fs::path(target).parent_path(), ec)) {
          self->_StopWith(Log::Format("{0} -> cannot write {1}: its folder does not exist", source, target));
          return;
        }
        try {
          Vestan::Utils::FileUtil::Save(target, bytes);
        } catch (const Engine::Error& e) {
          self->_StopWith(Log::Format("{0} -> {1}", source, e.what()));
          return;
        }
        if (callback) callback();
      },
      [self, source](std::string error) {
        if (self) self->_StopWith(Log::Format("{0} -> {1}", source, error));
      });
}

void AutoUpdate::_CheckRemote() {
  _lastData.reset();
  try {
    if (auto text = Vestan::Utils::FileUtil::ReadString(_currDataPath)) {
      _lastData = UpdateData::Parse(*text, _currDataPath);
      Log::Info("LastVersion:" + _lastData->version.value_or(""));
    }
  } catch (const Engine::Error& e) {
    // A broken installed manifest is only a cache of the last check: start as after an install.
    Log::WarningFormat("{0} (ignored)", e.what());
    _lastData.reset();
  }

  _version = _lastData && !IsBlank(_lastData->version) ? _lastData->version : _baseData->version;
  const bool installedAddress = _lastData && !IsBlank(_lastData->updateURL);
  _remoteURL = installedAddress ? _lastData->updateURL : _baseData->updateURL;
  if (installedAddress && !Engine::Url::IsHttp(*_remoteURL)) {
    // An address a server once sent must not stop every later start: the shipped one still works.
    Log::WarningFormat(
        "[AssetUpdate] the installed update address {0} is not http or https: the shipped update "
        "address is used",
        *_remoteURL);
    _remoteURL = _baseData->updateURL;
  }

  AssetBundleLoader::IsUsing = true;
  AssetBundleLoader::Platform = Vestan::Core::Loader::GetPlatform();
  AssetBundleLoader::Version = _version;

  if (_remoteURL) _remoteURL = _FillPlaceholders(*_remoteURL);
  Log::Info("[AssetUpdate] " + _remoteURL.value_or(""));
  _installing = false;
  StartRoutine(_GetRemoteData());
}

// "[ver]" is the shipped version and "[ver_persistent]" the one in use; the closing bracket keeps
// the first from matching inside the second. The replacements run in order over the whole text, so
// a placeholder inside an inserted value is expanded by the lines below it.
std::string AutoUpdate::_FillPlaceholders(std::string text) const {
  ReplaceAll(text, "[platform]", AssetBundleLoader::Platform);
  ReplaceAll(text, "[tag]", _baseData ? _baseData->tag : std::nullopt);
  ReplaceAll(text, "[ver]", _baseData ? _baseData->version : std::nullopt);
  ReplaceAll(text, "[ver_persistent]", _version);
  ReplaceAll(text, "[lang]", std::string(Engine::SystemLanguageName(Engine::SystemInfo::systemLanguage())));
  // Escaped because a model name can hold spaces and other characters that are not allowed in an
  // address.
  ReplaceAll(text, "[device]", Engine::Url::Escape(Engine::SystemInfo::deviceModel()));
  ReplaceAll(text, "[device_id]", Engine::SystemInfo::deviceUniqueIdentifier());
  ReplaceAll(text, "[time]", std::to_string(Vestan::Utils::TimeUtil::GetSecond()));
  return text;
}

Engine::Routine AutoUpdate::_GetRemoteData() {
  std::optional<std::string> failure;
  try {
    if (IsBlank(_remoteURL)) {
      Fail(UpdateFailure::UrlEmpty);
      co_return;
    }
    if (!Engine::Url::IsHttp(*_remoteURL)) {
      // Only the shipped manifest is read from a file: the update address must be the network's.
      std::string scheme = Engine::Url::Scheme(*_remoteURL);
      Log::WarningFormat("[AssetUpdate] refused the update address {0}: the scheme is \"{1}\", not http or https",
                         *_remoteURL, scheme.empty() ? "(none)" : scheme);
      Fail(UpdateFailure::RemoteError);
      co_return;
    }
    std::shared_ptr<WebRequest> request = WebRequest::Get(*_remoteURL);
    ConfigureRequest(*request);
    request->Send();
    co_await *request;
    if (request->IsNetworkError() || request->IsHttpError()) {
      std::string error = request->GetError();
      request.reset();
      OnFail(error);
      co_return;
    }
    std::string text = request->GetText();
    request.reset();

    Log::Info("[AssetUpdate] " + text);
    if (text.empty() || text.front() != '{') {
      Fail(UpdateFailure::RemoteError);
      co_return;
    }
    try {
      PreferenceStore::SetString(_key_remote, text);
    } catch (const Engine::Error& e) {
      Log::WarningFormat("the remote manifest is not kept under \"{0}\": {1}", _key_remote, e.what());
    }
    _remoteResponse = text;

    std::optional<UpdateData> remote;
    try {
      remote = UpdateData::Parse(text, "remote update.txt");
    } catch (const UpdateDataError& e) {
      Log::Warning(std::string("[AssetUpdate] ") + e.what());
      Fail(UpdateFailure::RemoteError);
      co_return;
    }
    if (!_VerifyRemote(*remote)) {
      Fail(UpdateFailure::RemoteSignError);
      co_return;
    }
    if (IsBlank(remote->version)) {
      Fail(UpdateFailure::RemoteVersionError);
      co_return;
    }
    if (!remote->list) {
      // Without its list a newer version would be recorded as installed with none of its packs.
      Log::Warning("[AssetUpdate] remote update.txt: the manifest has no \"list\"");
      Fail(UpdateFailure::RemoteError);
      co_return;
    }

    _remoteData = std::move(remote);
    bool sameVersion = _remoteData->version == _version;
    _MergeVersions();
    // A damaged or republished file goes now, so this start fetches it again like any update.
    const bool removed = _RemoveDamagedFiles();
    if (sameVersion && !removed) {
      _EnterGame();
    } else {
      _DownloadNextFile();
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) _FailOnException(*failure);
}

bool AutoUpdate::_VerifyRemote(const UpdateData& remote) const {
  if (!_baseData || !_baseData->publicKey) return true;
  std::string reason;
  if (!ManifestSignature::Verify(remote, *_baseData->publicKey, reason)) {
    Log::Error("[AssetUpdate] remote update.txt: " + reason);
    return false;
  }
  // A signed list must also pin each pack's bytes and its index, or either could be swapped
  // under its name (an index redirects the bundle keys).
  for (const auto& item : remote.list.value_or(std::vector<UpdateDataItem>{})) {
    const char* missing = !item.sha256       ? "sha256"
                          : !item.desSha256  ? "desSha256"
                          : item.desSize < 1 ? "desSize"
                                             : nullptr;
    if (missing) {
      Log::ErrorFormat("[AssetUpdate] remote update.txt: the entry \"{0}\" has no \"{1}\"", item.file.value_or(""),
                       missing);
      return false;
    }
  }
  return true;
}

// Shipped entries come first, followed by the server's newer ones. With 1.0.0 shipped (1000000), a
// server entry of 1.0.1 (1000001) is added, while one of 1.0.0 is left out because the shipped
// list stands for it.
void AutoUpdate::_MergeVersions() {
  std::vector<UpdateDataItem> merged = _baseData->list.value_or(std::vector<UpdateDataItem>{});
  // Against the shipped version, not the installed one: the entries an earlier start already
  // fetched stay in the list (and are found, not fetched again) instead of falling out of it.
  const int32_t shipped = _VerToInt(_baseData->version);
  for (const auto& item : _remoteData->list.value_or(std::vector<UpdateDataItem>{})) {
    if (_VerToInt(item.ver) > shipped) merged.push_back(item);
  }
  _remoteData->list = std::move(merged);
  // The merged list is the app's own record, no longer the text that was signed.
  _remoteData->signature.reset();
  // Must come after the list and signature changes: this is the text _SaveInstalledManifest
  // writes.
  _remoteResponse = _remoteData->ToJson();
}

bool AutoUpdate::_RemoveDamagedFiles() {
  using Vestan::Support::InstalledFiles;
  const std::string dataFolder = AssetBundleLoader::Instance().GetPath(true);
  const auto& list = *_remoteData->list;
  // A file named twice (shipped, then by a newer remote entry) must have the later entry's bytes.
  std::map<std::string, size_t> lastEntry;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].file) lastEntry[*list[i].file] = i;

  InstalledFiles record = InstalledFiles::Load();
  bool removed = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const UpdateDataItem& item = list[i];
    if (!item.file || lastEntry[*item.file] != i || !IsInsideFolder(*item.file)) continue;
    const std::string pack = *item.file;
    const std::string des = pack + Vestan::Core::AssetCollection::DesExt;
    for (const auto& [name, digest] : {std::pair{pack, item.sha256}, std::pair{des, item.desSha256}}) {
      if (!digest) continue;
      std::string reason;
      InstalledFiles::State state = record.Check(dataFolder, name, *digest, reason);
      // A pack without its description file serves nothing: the pair is fetched again.
      if (state == InstalledFiles::State::Missing && name == des &&
          InstalledFiles::StampOf((fs::path(dataFolder) / pack).string())) {
        state = InstalledFiles::State::Damaged;
        reason = "it is missing beside its pack";
      }
      if (state != InstalledFiles::State::Damaged && state != InstalledFiles::State::Republished) continue;
      Log::WarningFormat(state == InstalledFiles::State::Damaged ? "[AssetUpdate] {0} is damaged: {1}"
                                                                 : "[AssetUpdate] {0} is out of date: {1}",
                         name, reason);
      // The pair goes together: the download step fetches both files of a missing pack.
      for (const std::string& file : {pack, des}) {
        std::error_code ec;
        fs::remove(fs::path(dataFolder) / file, ec);
        if (ec) Log::WarningFormat("[AssetUpdate] cannot remove {0}: {1}", file, ec.message());
        record.Forget(file);
      }
      removed = true;
      break;
    }
  }
  // Files no entry names any more (an earlier version's) need no record.
  std::vector<std::string> unlisted;
  for (const auto& [name, verified] : record.Files()) {
    const bool isDes = name.ends_with(Vestan::Core::AssetCollection::DesExt);
    const std::string pack = isDes ? name.substr(0, name.size() - Vestan::Core::AssetCollection::DesExt.size()) : name;
    if (!lastEntry.count(pack)) unlisted.push_back(name);
  }
  for (const auto& name : unlisted) record.Forget(name);
  record.Save();
  return removed;
}

void AutoUpdate::_DownloadNextFile() {
  SetActive(waitPanel, false);
  SetActive(loadingPanel, true);
  if (loadingLabel) loadingLabel->SetText(_text.value_or(""));
  auto& store = AssetBundleLoader::Instance();
  // Up to ConcurrentDownloads() pairs run at once, started in list order; each that ends starts
  // the next. The packs are mounted in list order whatever order they arrive in.
  const bool batchStarts = DownloadsInFlight() == 0;
  if (batchStarts) _batchBytes = 0;
  const size_t most = static_cast<size_t>(ConcurrentDownloads());
  for (const auto& item : *_remoteData->list) {
    const std::string file = item.file.value_or("");
    if (IsDownloading(file) || store.SearchFile(file)) continue;
    if (batchStarts) _batchBytes += std::max(item.size, 0) + std::max(item.desSize, 0);
    if (DownloadsInFlight() >= most) continue;
    _DownloadNextFile(item);
    // It failed at once (and said so): nothing more starts.
    if (!IsDownloading(file)) return;
  }
  if (DownloadsInFlight() == 0) _EnterGame();
}

void AutoUpdate::_DownloadNextFile(const UpdateDataItem& item) {
  _remoteFile = item.file;
  _remoteFileSize = item.size;
  DownloadAndSave(_remoteData->downloadRoot.value_or("") + item.file.value_or(""), item.file,
                  FileChecks{item.size, std::nullopt, item.sha256},
                  FileChecks{item.desSize, std::nullopt, item.desSha256});
}

void AutoUpdate::OnDownloaded(const std::string& filename) {
  AssetUpdate::OnDownloaded(filename);
  // Both files passed their digests: later starts take them as verified while they stay unchanged.
  // Several pairs may be in flight: the entry is the one of this file.
  const UpdateDataItem* entry = nullptr;
  if (_remoteData && _remoteData->list)
    for (const auto& item : *_remoteData->list)
      if (item.file == filename) entry = &item;
  if (entry) {
    using Vestan::Support::InstalledFiles;
    const std::string dataFolder = AssetBundleLoader::Instance().GetPath(true);
    InstalledFiles record = InstalledFiles::Load();
    if (entry->sha256) record.Note(dataFolder, filename, *entry->sha256);
    if (entry->desSha256) record.Note(dataFolder, filename + Vestan::Core::AssetCollection::DesExt, *entry->desSha256);
    record.Save();
  }
  _Guarded([this] { _DownloadNextFile(); });
}

void AutoUpdate::OnFail(const std::string& msg) {
  AssetUpdate::OnFail(msg);
  SetActive(loadingPanel, false);
  SetActive(errPanel, true);
  if (errLabel) {
    auto language = Engine::SystemInfo::systemLanguage();
    bool chinese = language == Engine::SystemLanguage::Chinese || language == Engine::SystemLanguage::ChineseSimplified;
    errLabel->SetText(chinese ? kChineseFailText : msg);
  }
}

void AutoUpdate::OnClickTryAgain() {
  SetActive(errPanel, false);
  _Guarded([this] {
    if (_installing) {
      _CheckFilesInStreamingAssets();
    } else {
      StartRoutine(_GetRemoteData());
    }
  });
}

void AutoUpdate::_EnterGame() {
  _isDownloadCompleted = true;
  auto& store = AssetBundleLoader::Instance();
  if (_remoteData) AssetBundleLoader::Version = _remoteData->version;
  if (!AssetBundleLoader::IsUsing) {
    if (_SaveInstalledManifest()) _EnterGameReady();
    return;
  }

  const UpdateData& source = _remoteData ? *_remoteData : _lastData ? *_lastData : *_baseData;
  std::vector<std::string> files;
  for (const auto& item : source.list.value_or(std::vector<UpdateDataItem>{})) {
    if (auto path = store.SearchFile(item.file.value_or(""))) {
      Log::Info(*path);
      files.push_back(*path);
    }
  }
  bool mounted = false;
  _damagedWhileMounting = false;
  try {
    store.Startup(files, [&mounted] { mounted = true; });
  } catch (const std::exception& e) {
    Log::ErrorFormat("[AssetUpdate] cannot mount the content: {0}", e.what());
    // A bundle that failed its digest while mounting: its pack is checked, removed and fetched
    // again now, once, instead of stopping the start.
    if (_damagedWhileMounting && _remoteData && !_refetchedAfterMount) {
      _refetchedAfterMount = true;
      _isDownloadCompleted = false;
      _RemoveDamagedFiles();
      _DownloadNextFile();
      return;
    }
    OnFail(e.what());
    return;
  }
  // onLoaded runs inside Startup: the manifest is saved as installed only for content that mounted.
  if (!mounted || !_SaveInstalledManifest()) return;
  _Guarded([this] { _EnterGameReady(); });
}

bool AutoUpdate::_SaveInstalledManifest() {
  if (!_remoteData) return true;
  try {
    Vestan::Utils::FileUtil::SaveString(_currDataPath, _remoteResponse.value_or(""));
  } catch (const Engine::Error& e) {
    // A data folder that takes no file is the player's to mend before the game writes to it too;
    // the retry mounts and writes again.
    _StopWith(e.what());
    return false;
  }
  return true;
}

void AutoUpdate::_EnterGameReady() {
  if (!nextScene.empty()) Engine::World::Current().LoadScene(nextScene);
}

}  // namespace App
