#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/manifest/UpdateData.h"
#include "shell/support/AssetUpdate.h"

namespace App {

// The update flow of the app's first scene. At every start it installs the shipped packs into
// the data folder (emptying it first when the shipped version changed), asks the update server
// for its manifest, removes the installed packs whose bytes no longer match their manifest digest,
// downloads the pack files a newer version adds (and those removed), ConcurrentDownloads() pairs
// at a time, with a progress line and a retry prompt, mounts the packs in the manifest's order,
// writes the merged manifest and loads `nextScene`.
class AutoUpdate : public Vestan::Support::AssetUpdate {
 public:
  static constexpr std::string_view TypeName = "AutoUpdate";
  template <class V>
  static void Fields(V& v) {
    AssetUpdate::Fields(v);
    v("waitPanel", &AutoUpdate::waitPanel);
    v("loadingPanel", &AutoUpdate::loadingPanel);
    v("loadingLabel", &AutoUpdate::loadingLabel);
    v("loadingBar", &AutoUpdate::loadingBar);
    v("errPanel", &AutoUpdate::errPanel);
    v("errLabel", &AutoUpdate::errLabel);
    v("nextScene", &AutoUpdate::nextScene);
    v("useInEditor", &AutoUpdate::useInEditor);
  }

  Engine::Ref<Engine::SceneObject> waitPanel;     // shown while the check runs
  Engine::Ref<Engine::SceneObject> loadingPanel;  // shown while pack files download
  Engine::Ref<Engine::Text> loadingLabel;         // progress line; its first text is the prefix
  Engine::Ref<Engine::Slider> loadingBar;         // progress of the request in flight
  Engine::Ref<Engine::SceneObject> errPanel;      // failure text and the retry control
  Engine::Ref<Engine::Text> errLabel;
  std::string nextScene;     // empty: the first scene stays
  bool useInEditor = false;  // kept for scenes that set it; nothing reads it

  // Shown for every failure when the device speaks Chinese.
  static constexpr const char* kChineseFailText = "网络出现错误，请重试";

  void Start() override;
  void Update() override;

  // The retry control: hides the error panel and runs again the step that failed (installing the
  // shipped packs, or asking the update server).
  void OnClickTryAgain();

  // The version number of a dotted version text: each part that reads as a 32-bit integer
  // shifts the number by 1000 (wrapping around); parts that do not read are skipped.
  static int32_t _VerToInt(const std::optional<std::string>& ver);
  // A byte count for the progress line: "1024", "1.5KB", "3.2MB".
  static std::string _GetFileSize(int32_t size);
  // The shipped version the data folder was last filled from ("" before the first start); the
  // flow empties and fills it again when the shipped folder holds another version.
  static std::string InstalledShippedVersion();

 protected:
  void OnDownloaded(const std::string& filename) override;
  void OnFail(const std::string& msg) override;

  void _ReadBg();
  Engine::Routine _ReadBaseData();
  void _CheckFilesInStreamingAssets();
  // Deletes every file directly inside the folder; the first failure's text, none when all went.
  static std::optional<std::string> _EmptyFolder(const std::string& folder);
  void _CopyFile(const std::string& path, const std::string& downPath, std::function<void()> callback);
  void _CheckRemote();
  // The update address template with every placeholder filled.
  std::string _FillPlaceholders(std::string text) const;
  Engine::Routine _GetRemoteData();
  // The remote manifest text checked against the shipped manifest's key; true when no key is
  // shipped.
  bool _VerifyRemote(const UpdateData& remote) const;
  void _MergeVersions();
  // Removes each pair of the merged list whose installed bytes do not match its entry's digests
  // (damaged, or republished under the same name); true when any went.
  bool _RemoveDamagedFiles();
  void _DownloadNextFile();
  void _DownloadNextFile(const UpdateDataItem& item);
  void _ShowBatchProgress();
  void _EnterGame();
  void _EnterGameReady();
  // The merged manifest becomes the installed one only once its packs are mounted, so a failed
  // mount is retried from scratch at the next start. False when it could not be written (the
  // flow has then failed).
  bool _SaveInstalledManifest();
  // Runs one step; an exception that leaves it ends the flow in OnFail with its text instead of
  // stopping it silently.
  void _Guarded(const std::function<void()>& step);
  void _FailOnException(const std::string& what);
  // A step that cannot go on: its reason logged as an error, then the error panel and its retry.
  void _StopWith(const std::string& reason);

  // Set while the shipped packs are being installed, so the retry control installs again
  // instead of asking the update server.
  bool _installing = false;

  std::optional<std::string> _text;
  std::string _baseDataPath;
  std::string _currDataPath;
  std::optional<UpdateData> _baseData;
  std::optional<UpdateData> _lastData;
  std::optional<std::string> _version;
  std::optional<std::string> _remoteURL;
  std::optional<std::string> _remoteResponse;
  std::optional<UpdateData> _remoteData;
  std::optional<std::string> _remoteFile;
  int32_t _remoteFileSize = 0;
  int64_t _batchBytes = 0;  // both files of every pair the current downloads started with
  bool _isDownloadCompleted = false;
  // A bundle reported damaged during the mount; the pack is fetched again once per start.
  bool _damagedWhileMounting = false;
  bool _refetchedAfterMount = false;

  static constexpr const char* _key_local = "tavro.local";
  static constexpr const char* _key_remote = "tavro.remote";
  static constexpr const char* _key_install_version = "tavro.install_version";
  static constexpr const char* kManifestName = "update.txt";
  static constexpr const char* kBackgroundName = "loading.jpg";
};

}  // namespace App
