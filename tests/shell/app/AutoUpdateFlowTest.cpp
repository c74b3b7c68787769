/*
 * Runs the whole start-up update flow against a loopback HTTP server and folders of its own:
 * installing the shipped files, asking for the remote manifest, checking it, downloading pairs,
 * mounting the content and entering the next scene. A test first writes the shipped folder and
 * sets the server's answers, then builds the scene, and then steps frames until the flow ends or
 * stops. Outcomes are read from the data folder, the stored preferences, the log, the panels and
 * the requests the server received. The shipped manifest and the packs are kept in the fixture, so
 * a test can alter one detail and leave the rest valid.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/Ref.h"
#include "engine/document/Document.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "shell/app/AutoUpdate.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/manifest/ManifestSignature.h"
#include "shell/support/AssetUpdate.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/store/StoreFixture.h"

namespace {

namespace fs = std::filesystem;
using App::AutoUpdate;
using App::UpdateData;
using App::UpdateDataItem;
using Engine::PreferenceStore;
using Engine::Ref;
using Engine::SceneObject;
using Engine::World;
using Reply = Testing::LoopbackHttpServer::Reply;
using Vestan::Core::AssetBundleLoader;

// The label's text before the flow touches it. The progress line keeps it in front, as in "Loading
// c.pack (.../...)".
constexpr const char* kPrefix = "Loading";

// The update scene's objects, held weakly: loading the next scene destroys them.
struct UpdateScene {
  // Test these references before use once a next scene may have been entered: they turn empty when
  // their objects are destroyed.
  Ref<AutoUpdate> update;
  Ref<SceneObject> wait, loading, err;
  Ref<Engine::Text> label, errLabel;
  Ref<Engine::Slider> bar;
  Ref<Engine::Button> retry;
  Ref<Engine::RawImage> background;
};

// Keys of a signing pair, made for the test.
struct SigningKey {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  SigningKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    // Key generation allocates the key and hands it back through this pointer. From the reset on,
    // the member owns it and frees it.
    EVP_PKEY* made = nullptr;
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &made);
    key.reset(made);
  }
  std::string PublicBase64() const {
    // A raw Ed25519 public key is 32 bytes long, and this raw form in Base64 is what the shipped
    // manifest carries.
    std::vector<uint8_t> raw(32);
    size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length);
    return App::ManifestSignature::EncodeBase64(raw);
  }
  std::string Sign(const std::string& text) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so OpenSSL requires the digest argument to be null. It also
    // signs in one call over the whole text, which is why there is no update step.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    // An Ed25519 signature is 64 bytes long.
    std::vector<uint8_t> signature(64);
    size_t length = signature.size();
    EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                   text.size());
    return App::ManifestSignature::EncodeBase64(signature);
  }
};

class AutoUpdateFlowTest : public Testing::StoreTest {
 public:
  // The loader's flags and the system information are static, so they are set afresh for each
  // test. The scene source does not load real scenes: it records the name asked for and returns a
  // single root, and loadedScenes_ is how the tests see that the flow entered the next scene.
  void SetUp() override {
    StoreTest::SetUp();
    AssetBundleLoader::IsUsing = false;
    AssetBundleLoader::Platform.reset();
    server_.Start();
    Engine::SystemInfo::SetSystemLanguage(Engine::SystemLanguage::English);
    Engine::SystemInfo::SetDeviceModel("Test Phone");
    Engine::SystemInfo::SetDeviceUniqueIdentifier("device-1");
    World::Current().SetSceneSource([this](const std::string& name) {
      loadedScenes_.push_back(name);
      std::vector<std::unique_ptr<SceneObject>> roots;
      roots.push_back(SceneObject::CreateDetached("GameRoot"));
      return roots;
    });

    // Every pack carries the platform's manifest of all bundles, as the packer lays them out.
    for (const char* name : {"a", "b", "c"}) {
      auto manifest = ManifestBundle({{"app/a", {}}, {"app/b", {}}, {"app/c", {}}});
      auto text = TextBundle(std::string("app/") + name,
                             {{std::string("Assets/App/") + name + ".txt", std::string("text of ") + name}});
      // Writing a pack also leaves its description beside it under the same name plus ".des". Both
      // are read back into memory, so the bytes that are shipped, served and compared later are
      // the same.
      std::string path = WritePack((dir_ / "made" / (std::string(name) + ".pack")).string(), {manifest, text});
      packs_[name] = ReadBytes(path);
      descriptions_[name] = ReadBytes(path + ".des");
    }
  }

  // A file that cannot be opened reads as an empty string, so comparing with a pack's bytes also
  // fails when the file is missing.
  static std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The file name and the content are chosen separately, so an entry may name "a.pack" and
  // describe the content of "b". Sizes and digests are computed from the real bytes, which makes
  // the entry valid until a test changes it. The pack must be one of the letters made in SetUp,
  // because an unknown one would be added to the map as empty content.
  UpdateDataItem Item(const std::string& file, const std::string& pack, const std::string& ver) {
    UpdateDataItem item;
    item.file = file;
    item.size = static_cast<int32_t>(packs_[pack].size());
    item.ver = ver;
    item.sha256 = Vestan::Support::AssetUpdate::Sha256Hex(
        std::span(reinterpret_cast<const uint8_t*>(packs_[pack].data()), packs_[pack].size()));
    item.desSize = static_cast<int32_t>(descriptions_[pack].size());
    item.desSha256 = Vestan::Support::AssetUpdate::Sha256Hex(
        std::span(reinterpret_cast<const uint8_t*>(descriptions_[pack].data()), descriptions_[pack].size()));
    return item;
  }

  // The shipped folder: a.pack and its description, and the shipped manifest.
  void Ship(const std::string& version = "1.0.0", std::optional<std::string> publicKey = std::nullopt) {
    WriteRaw(shipped() + "/a.pack", packs_["a"]);
    WriteRaw(shipped() + "/a.pack.des", descriptions_["a"]);
    // The manifest stays in the fixture so that a test can change a field and write it again.
    // Remote() copies its update address, so call Ship first where that address matters.
    shippedManifest_.version = version;
    shippedManifest_.list = {Item("a.pack", "a", version)};
    // The flow fills the bracketed parts. With version 1.0.0 shipped and installed on the test
    // device, the request becomes "/update?v=1.0.0&vp=1.0.0&p=Android&d=Test+Phone"; the space in
    // the device model turns into a plus sign.
    shippedManifest_.updateURL = server_.Url("/update?v=[ver]&vp=[ver_persistent]&p=[platform]&d=[device]");
    shippedManifest_.downloadRoot = server_.Url("/files/");
    shippedManifest_.publicKey = std::move(publicKey);
    WriteRaw(shipped() + "/update.txt", shippedManifest_.ToJson(2));
  }

  using StoreTest::shipped;
  using StoreTest::WriteRaw;

  UpdateData Remote(const std::string& version, std::vector<UpdateDataItem> list) {
    UpdateData remote;
    remote.version = version;
    remote.list = std::move(list);
    remote.downloadRoot = server_.Url("/files/");
    remote.updateURL = shippedManifest_.updateURL;
    return remote;
  }

  // The body is the indented form of the manifest. The first-start test expects this exact text
  // again in the log and in the stored "tavro.remote", so both sides have to use the same
  // indentation.
  void ServeRemote(const UpdateData& remote) { server_.Answer("/update", 200, remote.ToJson(2)); }

  // The two files of a pair are separate requests. Tests that want only one of them to fail set
  // the two answers by hand instead.
  void ServePair(const std::string& file, const std::string& pack) {
    server_.Answer("/files/" + file + ".des", 200, descriptions_[pack]);
    server_.Answer("/files/" + file, 200, packs_[pack]);
  }

  // The update scene as a designer builds it: a background, the three panels and the retry button.
  UpdateScene Build(const std::string& nextScene = "") {
    UpdateScene s;
    auto* root = Engine::UIRect::CreateObject("Update");
    s.background = Engine::UIRect::CreateObject("Bg", root->GetTransform())->AddComponent<Engine::RawImage>();
    s.wait = Engine::UIRect::CreateObject("Wait", root->GetTransform());
    auto* loading = Engine::UIRect::CreateObject("Loading", root->GetTransform());
    s.loading = loading;
    s.label = Engine::UIRect::CreateObject("Label", loading->GetTransform())->AddComponent<Engine::Text>();
    s.label->SetText(kPrefix);
    s.bar = Engine::UIRect::CreateObject("Bar", loading->GetTransform())->AddComponent<Engine::Slider>();
    // The waiting panel starts visible, and the loading and error panels start hidden. The tests
    // tell from these states which stage the flow has reached.
    loading->SetActive(false);
    auto* err = Engine::UIRect::CreateObject("Err", root->GetTransform());
    s.err = err;
    s.errLabel = Engine::UIRect::CreateObject("Text", err->GetTransform())->AddComponent<Engine::Text>();
    // No handler is attached here. Pressing this button restarts the flow in the tests below, so
    // the component has to connect the button of its error panel itself.
    s.retry = Engine::UIRect::CreateObject("Retry", err->GetTransform())->AddComponent<Engine::Button>();
    err->SetActive(false);

    // The fields are filled after the component is added but before any frame is stepped, so a
    // test must not step the world between these lines.
    auto* update = root->AddComponent<AutoUpdate>();
    update->waitPanel = s.wait.Get();
    update->loadingPanel = s.loading.Get();
    update->loadingLabel = s.label.Get();
    update->loadingBar = s.bar.Get();
    update->errPanel = s.err.Get();
    update->errLabel = s.errLabel.Get();
    update->nextScene = nextScene;
    s.update = update;
    return s;
  }

  // The loader has a platform manifest once the content is mounted, so this stands for a
  // successful end even when no next scene is named.
  bool Mounted() const { return AssetBundleLoader::Instance().manifest != nullptr; }

  // Frames until the condition holds; false after ten seconds.
  bool RunUntil(const std::function<bool()>& done) {
    // The condition is tested before the first step, so no frame runs if it already holds. The
    // short sleep gives the network and server threads time to work between frames.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      World::Current().Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Runs the flow until it logged an error (its shipped files read on the network thread),
  // then a few frames more, in which nothing else may happen.
  void RunUntilStopped() {
    // For flows that end without mounting, and possibly without showing the error panel, where
    // RunToEnd would wait until its deadline. The 30 further frames give a flow that wrongly went
    // on the chance to send a request or change a panel before the test looks.
    ASSERT_TRUE(RunUntil([&] { return log_->Count(Engine::LogLevel::Error) > 0; })) << log_->All();
    World::Current().Run(30);
  }

  // Runs the flow until the content is mounted or the error panel shows.
  void RunToEnd(const UpdateScene& s) {
    // The panel reference is tested first because entering the next scene destroys the panel. A
    // return from here means only that the flow ended, so the caller still has to check whether it
    // was mounted or failed.
    ASSERT_TRUE(RunUntil([&] { return Mounted() || (s.err && s.err->IsActive()); })) << log_->All();
    World::Current().Run(3);
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& e : log_->entries) out.push_back(e.text);
    return out;
  }
  // Compares whole lines and gives the index of the first match, or SIZE_MAX if there is none. Two
  // indices can be compared for order only after both lines are known to exist, since a missing
  // line counts as later than every other.
  size_t LineIndex(const std::string& text) {
    auto lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return i;
    return SIZE_MAX;
  }

  // These members are public because the case tables further down change them from plain functions
  // outside the class.
  Testing::LoopbackHttpServer server_;
  std::map<std::string, std::string> packs_, descriptions_;
  UpdateData shippedManifest_;
  std::vector<std::string> loadedScenes_;
};

// No install version is stored yet, so the flow treats this as a first start: it empties the top
// of the data folder, copies the shipped pair and records the version. It then asks for the remote
// manifest, finds the same version and enters the scene without a download.
TEST_F(AutoUpdateFlowTest, FirstStartInstallsTheShippedPairsAndEntersWithAnEqualRemoteVersion) {
  Ship();
  // Left from before the install: files at the top go, folders stay.
  WriteRaw(data() + "/stale.pack", "old");
  WriteRaw(data() + "/keep/inner.pack", "kept");
  UpdateData remote = Remote("1.0.0", {Item("a.pack", "a", "1.0.0")});
  ServeRemote(remote);
  auto s = Build("Game");

  ASSERT_TRUE(RunUntil([&] { return !loadedScenes_.empty(); })) << log_->All();

  EXPECT_EQ(loadedScenes_, std::vector<std::string>{"Game"});
  EXPECT_EQ(ReadBytes(data() + "/a.pack"), packs_["a"]);
  EXPECT_EQ(ReadBytes(data() + "/a.pack.des"), descriptions_["a"]);
  EXPECT_FALSE(fs::exists(data() + "/stale.pack"));
  EXPECT_EQ(ReadBytes(data() + "/keep/inner.pack"), "kept");
  EXPECT_EQ(PreferenceStore::GetString("tavro.install_version"), "1.0.0");
  // The shipped and the remote manifest are stored as the exact text that was read, not as a
  // shortened form.
  EXPECT_EQ(PreferenceStore::GetString("tavro.local"), shippedManifest_.ToJson(2));
  EXPECT_EQ(PreferenceStore::GetString("tavro.remote"), remote.ToJson(2));
  EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::Screen::NeverSleep);

  // The merged manifest is the new installed manifest.
  UpdateData installed = UpdateData::Parse(ReadBytes(data() + "/update.txt"));
  EXPECT_EQ(installed.version, "1.0.0");
  ASSERT_EQ(installed.list->size(), 1u);
  EXPECT_EQ(AssetBundleLoader::Version, "1.0.0");
  EXPECT_EQ(AssetBundleLoader::Platform, "Android");
  EXPECT_EQ(TextOf("app/a", "Assets/App/a.txt"), "text of a");

  // Nothing was downloaded; the update address was filled.
  EXPECT_TRUE(server_.RequestsTo("/files/a.pack").empty());
  auto asked = server_.RequestsTo("/update");
  ASSERT_EQ(asked.size(), 1u);
  // "vp" is the version in the data folder. It equals the shipped version here because the install
  // has just finished.
  EXPECT_EQ(asked[0].params.find("vp")->second, "1.0.0");
  EXPECT_EQ(asked[0].params.find("p")->second, "Android");
  EXPECT_EQ(asked[0].params.find("d")->second, "Test Phone");

  // Log lines as written, the description file copied before its pack file.
  const std::string desCopied =
      "StreamingAssets -> " + data() + "/a.pack.des (" + std::to_string(descriptions_["a"].size()) + ")";
  const std::string packCopied =
      "StreamingAssets -> " + data() + "/a.pack (" + std::to_string(packs_["a"].size()) + ")";
  for (const std::string& line :
       {std::string("BaseVersion:1.0.0"), std::string("LastInstallVersion:"), "Delete:" + data() + "/stale.pack",
        desCopied, packCopied, "[AssetUpdate] " + server_.Url("/update?v=1.0.0&vp=1.0.0&p=Android&d=Test+Phone"),
        "[AssetUpdate] " + remote.ToJson(2), data() + "/a.pack"}) {
    EXPECT_NE(LineIndex(line), SIZE_MAX) << line << "\n" << log_->All();
  }
  // The order matters if a copy is cut short: a description without its pack is a state that a
  // later start completes. The loop above has already shown that both lines exist.
  EXPECT_LT(LineIndex(desCopied), LineIndex(packCopied));
}

// The remote list is empty, yet the content of the shipped pack can still be mounted. With equal
// versions the flow never switches to the loading panel, so the waiting panel stays up and the
// label keeps its first text. With no next scene to load, the component itself also survives.
TEST_F(AutoUpdateFlowTest, AnEqualVersionLeavesThePanelsAndAnEmptyNextSceneLeavesTheScene) {
  Ship();
  ServeRemote(Remote("1.0.0", {}));
  auto s = Build();
  RunToEnd(s);
  ASSERT_TRUE(Mounted()) << log_->All();
  EXPECT_TRUE(s.wait->IsActive());
  EXPECT_FALSE(s.loading->IsActive());
  EXPECT_FALSE(s.err->IsActive());
  EXPECT_EQ(s.label->GetText(), kPrefix);
  EXPECT_TRUE(loadedScenes_.empty());
  EXPECT_TRUE(s.update);
}

TEST_F(AutoUpdateFlowTest, AStartAfterAnAppUpdateInstallsAgainFromTheShippedVersion) {
  Ship("2.0.0");
  // The stored install version differs from the shipped 2.0.0, and that difference starts a new
  // install.
  PreferenceStore::SetString("tavro.install_version", "1.0.0");
  // What the old version left: its installed manifest (newer than anything shipped then) and packs.
  UpdateData old;
  old.version = "1.5.0";
  // The old pack is named "a.pack" but holds the content of "b". Reading "text of a" at the end
  // therefore proves that the shipped file took its place.
  old.list = {Item("a.pack", "b", "1.0.0")};
  old.updateURL = server_.Url("/old-update");
  WriteRaw(data() + "/update.txt", old.ToJson());
  WriteRaw(data() + "/a.pack", packs_["b"]);
  ServeRemote(Remote("2.0.0", {}));
  auto s = Build();
  RunToEnd(s);

  ASSERT_TRUE(Mounted()) << log_->All();
  EXPECT_TRUE(log_->Contains("LastInstallVersion:1.0.0"));
  // This line is logged when an installed manifest is taken up, as the test with an installed
  // 1.0.1 shows. Its absence means that the old 1.5.0 manifest was not used, although it was there
  // when the flow started.
  EXPECT_FALSE(log_->Contains("LastVersion:"));
  EXPECT_EQ(PreferenceStore::GetString("tavro.install_version"), "2.0.0");
  // The shipped pair replaced the old pack; the address and version are the shipped ones.
  EXPECT_EQ(ReadBytes(data() + "/a.pack"), packs_["a"]);
  EXPECT_TRUE(server_.RequestsTo("/old-update").empty());
  auto asked = server_.RequestsTo("/update");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].params.find("vp")->second, "2.0.0");
  EXPECT_EQ(TextOf("app/a", "Assets/App/a.txt"), "text of a");
}

// Only b and c have to be fetched: the entry for "a.pack" has the version and content that were
// just installed from the shipped folder. The path "sub/b.pack" also shows that a missing folder
// is created below the data folder.
TEST_F(AutoUpdateFlowTest, ANewerRemoteVersionDownloadsItsPairsWithAProgressLine) {
  Ship();
  ServeRemote(
      Remote("1.0.2", {Item("a.pack", "a", "1.0.0"), Item("sub/b.pack", "b", "1.0.1"), Item("c.pack", "c", "1.0.2")}));
  ServePair("sub/b.pack", "b");
  server_.Answer("/files/c.pack.des", 200, descriptions_["c"]);
  // The last pack pauses half way, so the progress line can be seen.
  Reply paused;
  paused.body = packs_["c"];
  paused.pauseAt = static_cast<long>(packs_["c"].size() / 2);
  paused.holdUntilReleased = true;
  server_.Answer("/files/c.pack", paused);
  auto s = Build("Game");

  // Waits until the component's current transfer is the pack file of c and some bytes have
  // arrived. The description of c is complete by then, since it is fetched first.
  ASSERT_TRUE(RunUntil([&] {
    return s.update && s.update->current && s.update->current->GetUrl() == server_.Url("/files/c.pack") &&
           s.update->current->GetDownloadedBytes() > 0;
  })) << log_->All();
  // One more frame lets the panels, the label and the bar take up the bytes seen by the condition
  // above.
  World::Current().Step();
  EXPECT_FALSE(s.wait->IsActive());
  EXPECT_TRUE(s.loading->IsActive());
  size_t b = packs_["b"].size() + descriptions_["b"].size(), c = packs_["c"].size();
  // The first number counts the finished description of c and the half of its pack sent before the
  // pause.
  std::string expected = std::string(kPrefix) + " c.pack (" +
                         AutoUpdate::_GetFileSize(static_cast<int32_t>(descriptions_["c"].size() + c / 2)) + "/" +
                         AutoUpdate::_GetFileSize(static_cast<int32_t>(c)) + ")";
  (void)b;
  EXPECT_EQ(s.label->GetText(), expected);
  // The pack is held at half its size, so the bar has to stand near the middle. The limits are
  // wide because the bytes of the description count as well.
  EXPECT_GT(s.bar->GetValue(), 0.3f);
  EXPECT_LT(s.bar->GetValue(), 0.7f);

  // Without the release the server would hold the rest of the pack, and the wait below would run
  // into its deadline.
  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return !loadedScenes_.empty(); })) << log_->All();
  EXPECT_EQ(ReadBytes(data() + "/sub/b.pack"), packs_["b"]);
  EXPECT_EQ(ReadBytes(data() + "/sub/b.pack.des"), descriptions_["b"]);
  EXPECT_EQ(ReadBytes(data() + "/c.pack"), packs_["c"]);
  EXPECT_TRUE(server_.RequestsTo("/files/a.pack").empty());
  EXPECT_TRUE(log_->Contains("[AssetUpdate] download complete: sub/b.pack"));
  EXPECT_TRUE(log_->Contains("[AssetUpdate] download complete: c.pack"));

  UpdateData installed = UpdateData::Parse(ReadBytes(data() + "/update.txt"));
  EXPECT_EQ(installed.version, "1.0.2");
  ASSERT_EQ(installed.list->size(), 3u);
  EXPECT_EQ((*installed.list)[0].file, "a.pack");
  EXPECT_EQ((*installed.list)[1].file, "sub/b.pack");
  EXPECT_EQ((*installed.list)[2].file, "c.pack");
  EXPECT_EQ(AssetBundleLoader::Version, "1.0.2");
  EXPECT_EQ(TextOf("app/b", "Assets/App/b.txt"), "text of b");
  EXPECT_EQ(TextOf("app/c", "Assets/App/c.txt"), "text of c");
}

TEST_F(AutoUpdateFlowTest, AnInstalledManifestGivesTheCurrentVersionAndAddress) {
  Ship();
  // The stored version equals the shipped one, so no install runs and the files placed below stay
  // as they are.
  PreferenceStore::SetString("tavro.install_version", "1.0.0");
  WriteRaw(data() + "/a.pack.des", descriptions_["a"]);
  WriteRaw(data() + "/a.pack", packs_["a"]);
  WriteRaw(data() + "/sub/b.pack.des", descriptions_["b"]);
  WriteRaw(data() + "/sub/b.pack", packs_["b"]);
  UpdateData installed = Remote("1.0.1", {Item("a.pack", "a", "1.0.0"), Item("sub/b.pack", "b", "1.0.1")});
  installed.updateURL = server_.Url("/update2?vp=[ver_persistent]&v=[ver]");
  WriteRaw(data() + "/update.txt", installed.ToJson());
  // Against the shipped 1.0.0 both join; b is present and not fetched again.
  server_.Answer("/update2", 200,
                 Remote("1.0.2", {Item("sub/b.pack", "b", "1.0.1"), Item("c.pack", "c", "1.0.2")}).ToJson());
  ServePair("c.pack", "c");
  auto s = Build();
  RunToEnd(s);

  ASSERT_TRUE(Mounted()) << log_->All();
  EXPECT_TRUE(log_->Contains("LastVersion:1.0.1"));
  auto asked = server_.RequestsTo("/update2");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].params.find("vp")->second, "1.0.1");
  // The two versions differ here, which shows what each placeholder stands for: "v" is the shipped
  // 1.0.0 and "vp" the installed 1.0.1. The request going to "/update2" shows that the installed
  // manifest's address is used instead of the shipped one.
  EXPECT_EQ(asked[0].params.find("v")->second, "1.0.0");
  UpdateData merged = UpdateData::Parse(ReadBytes(data() + "/update.txt"));
  // The shipped list gives a, and the remote list adds b and c, which makes three entries.
  // Although b is in the installed list too, it appears once.
  ASSERT_EQ(merged.list->size(), 3u);
  EXPECT_EQ((*merged.list)[1].file, "sub/b.pack");
  EXPECT_EQ((*merged.list)[2].file, "c.pack");
  EXPECT_TRUE(server_.RequestsTo("/files/sub/b.pack").empty());
  // The update content of the earlier start stays mounted.
  EXPECT_EQ(TextOf("app/c", "Assets/App/c.txt"), "text of c");
  EXPECT_EQ(TextOf("app/b", "Assets/App/b.txt"), "text of b");
}

// One way for the flow to fail. "serve" runs after Ship and before the scene is built, so it can
// replace the shipped manifest as well as the server's answers. It is a plain function pointer, so
// its lambdas cannot capture and get the fixture as an argument. The name becomes part of the
// test's name and may hold only letters and digits.
struct FailureCase {
  std::string name;
  void (*serve)(AutoUpdateFlowTest& t);
  std::string reason;
};

class AutoUpdateFailureTest : public AutoUpdateFlowTest, public testing::WithParamInterface<FailureCase> {};

// The same reason has to appear on the panel and in the log. A failed update must also leave no
// installed manifest and no b.pack, even where the server sent the whole pack, so that the next
// attempt starts from the state the install left.
TEST_P(AutoUpdateFailureTest, AFailureShowsTheErrorPanelWithItsReason) {
  const FailureCase& c = GetParam();
  Ship();
  c.serve(*this);
  auto s = Build();
  RunToEnd(s);
  EXPECT_FALSE(Mounted());
  EXPECT_TRUE(s.err->IsActive());
  EXPECT_FALSE(s.loading->IsActive());
  EXPECT_EQ(s.errLabel->GetText(), c.reason);
  EXPECT_TRUE(log_->Contains("[AssetUpdate] " + c.reason)) << log_->All();
  EXPECT_FALSE(fs::exists(data() + "/update.txt"));
  EXPECT_FALSE(fs::exists(data() + "/b.pack"));
}

// The reasons follow the stages of the flow. A bad status shows the status line itself, and a
// missing address stops the flow before any request. A body that does not begin with a brace, does
// not parse or has no list is a "RemoteError", while a blank version has a reason of its own.
// Trouble with either file of a pair is a "DownloadFail".
INSTANTIATE_TEST_SUITE_P(
    Steps, AutoUpdateFailureTest,
    testing::Values(
        FailureCase{"Status", [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 404, "{}"); },
                    "HTTP/1.1 404 Not Found"},
        FailureCase{
            "BlankBeforeTheBrace",
            [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 200, " " + t.Remote("1.0.1", {}).ToJson()); },
            "RemoteError"},
        FailureCase{"EmptyBody", [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 200, ""); }, "RemoteError"},
        FailureCase{"NotJson", [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 200, "{\"version\":"); },
                    "RemoteError"},
        FailureCase{"NoList",
                    [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 200, "{\"version\":\"1.0.1\"}"); },
                    "RemoteError"},
        FailureCase{"BlankVersion",
                    [](AutoUpdateFlowTest& t) { t.server_.Answer("/update", 200, "{\"version\":\" \",\"list\":[]}"); },
                    "RemoteVersionError"},
        FailureCase{"NoAddress",
                    [](AutoUpdateFlowTest& t) {
                      // Ship has already written a manifest with an address, so the changed one
                      // has to be written over it.
                      t.shippedManifest_.updateURL = std::nullopt;
                      t.WriteRaw(t.shipped() + "/update.txt", t.shippedManifest_.ToJson());
                    },
                    "UrlEmpty"},
        FailureCase{"Download",
                    [](AutoUpdateFlowTest& t) {
                      t.ServeRemote(t.Remote("1.0.1", {t.Item("b.pack", "b", "1.0.1")}));
                      // The description arrives without trouble, so the failure comes from the
                      // pack alone.
                      t.server_.Answer("/files/b.pack.des", 200, t.descriptions_["b"]);
                      t.server_.Answer("/files/b.pack", 500, "busy");
                    },
                    "DownloadFail"},
        FailureCase{"WrongSize",
                    [](AutoUpdateFlowTest& t) {
                      auto item = t.Item("b.pack", "b", "1.0.1");
                      // The entry claims one byte more than the server sends, while its digest
                      // still fits the content.
                      item.size += 1;
                      t.ServeRemote(t.Remote("1.0.1", {item}));
                      t.ServePair("b.pack", "b");
                    },
                    "DownloadFail"},
        FailureCase{"WrongDigest",
                    [](AutoUpdateFlowTest& t) {
                      auto item = t.Item("b.pack", "b", "1.0.1");
                      // The text has the length of a real SHA-256 digest in hex, and the size is
                      // right, so only the comparison of the content can fail.
                      item.sha256 = std::string(64, 'a');
                      t.ServeRemote(t.Remote("1.0.1", {item}));
                      t.ServePair("b.pack", "b");
                    },
                    "DownloadFail"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The text comes from the transfer and not from the flow, so the test does not fix its wording. It
// asks only that there is some text and that the panel and the log agree.
TEST_F(AutoUpdateFlowTest, ADroppedConnectionShowsTheTransfersError) {
  Ship();
  Reply dropped;
  dropped.drop = true;
  server_.Answer("/update", dropped);
  auto s = Build();
  RunToEnd(s);
  EXPECT_TRUE(s.err->IsActive());
  EXPECT_FALSE(s.errLabel->GetText().empty());
  EXPECT_TRUE(log_->Contains("[AssetUpdate] " + s.errLabel->GetText()));
}

class AutoUpdateLanguageTest : public AutoUpdateFlowTest,
                               public testing::WithParamInterface<std::pair<Engine::SystemLanguage, std::string>> {};

// Only the panel is translated. The log keeps the plain reason in every language, so log searches
// do not depend on the device.
TEST_P(AutoUpdateLanguageTest, ChineseDevicesShowTheChineseFailureText) {
  Engine::SystemInfo::SetSystemLanguage(GetParam().first);
  Ship();
  server_.Answer("/update", 200, "not a manifest");
  auto s = Build();
  RunToEnd(s);
  EXPECT_EQ(s.errLabel->GetText(), GetParam().second);
  EXPECT_TRUE(log_->Contains("[AssetUpdate] RemoteError"));
}

// The general and the simplified setting get the Chinese text, while traditional Chinese falls
// back to the reason itself, just as Japanese does.
INSTANTIATE_TEST_SUITE_P(
    Languages, AutoUpdateLanguageTest,
    testing::Values(std::pair(Engine::SystemLanguage::Chinese, std::string("网络出现错误，请重试")),
                    std::pair(Engine::SystemLanguage::ChineseSimplified, std::string("网络出现错误，请重试")),
                    std::pair(Engine::SystemLanguage::ChineseTraditional, std::string("RemoteError")),
                    std::pair(Engine::SystemLanguage::Japanese, std::string("RemoteError"))),
    [](const auto& info) { return std::string(Engine::SystemLanguageName(info.param.first)); });

TEST_F(AutoUpdateFlowTest, RetryResumesWithoutDownloadingSavedPairsAgain) {
  Ship();
  ServeRemote(Remote("1.0.2", {Item("b.pack", "b", "1.0.1"), Item("c.pack", "c", "1.0.2")}));
  ServePair("b.pack", "b");
  server_.Answer("/files/c.pack.des", 200, descriptions_["c"]);
  Reply busy;
  busy.status = 503;
  Reply good;
  good.body = packs_["c"];
  // The first pass asks for c.pack three times before it gives up, which uses the three busy
  // answers. The retry gets the good one, which makes the four requests counted below.
  server_.Answer("/files/c.pack", std::vector<Reply>{busy, busy, busy, good});
  auto s = Build("Game");
  RunToEnd(s);
  ASSERT_TRUE(s.err->IsActive()) << log_->All();
  EXPECT_EQ(s.errLabel->GetText(), "DownloadFail");
  EXPECT_EQ(ReadBytes(data() + "/b.pack"), packs_["b"]);
  EXPECT_FALSE(fs::exists(data() + "/c.pack"));

  // The retry control on the error panel.
  s.retry->Press();
  EXPECT_FALSE(s.err->IsActive());
  ASSERT_TRUE(RunUntil([&] { return !loadedScenes_.empty(); })) << log_->All();
  // The retry starts from the remote manifest again, hence two requests for it. The pair of b was
  // saved in the first pass and is not fetched again, so both of its files stay at one request.
  EXPECT_EQ(server_.RequestsTo("/update").size(), 2u);
  EXPECT_EQ(server_.RequestsTo("/files/b.pack").size(), 1u);
  EXPECT_EQ(server_.RequestsTo("/files/b.pack.des").size(), 1u);
  EXPECT_EQ(server_.RequestsTo("/files/c.pack").size(), 4u);
  EXPECT_EQ(ReadBytes(data() + "/c.pack"), packs_["c"]);
  EXPECT_EQ(TextOf("app/c", "Assets/App/c.txt"), "text of c");
}

// One key for the run, so the cases can be listed before their fixture exists.
const SigningKey& TestKey() {
  // Made at the first call and then shared, so the key that signs a manifest and the public key in
  // the shipped one belong together.
  static SigningKey key;
  return key;
}

struct SignCase {
  std::string name;
  // The remote manifest as served, made from a signed one.
  std::string (*body)(AutoUpdateFlowTest& t, UpdateData signedRemote);
  std::string reason;  // empty: accepted
};

class AutoUpdateSignatureTest : public AutoUpdateFlowTest, public testing::WithParamInterface<SignCase> {
 public:
  // Signs the canonical text of the record, not the JSON that is sent. Change the fields first and
  // sign afterwards, or the signature no longer fits. It is static and public so that the case
  // table and a test of another fixture can call it.
  static UpdateData Signed(UpdateData remote) {
    remote.signature = TestKey().Sign(App::ManifestSignature::CanonicalText(remote));
    return remote;
  }
};

TEST_P(AutoUpdateSignatureTest, TheRemoteManifestIsCheckedAgainstTheShippedKey) {
  const SignCase& c = GetParam();
  // A public key in the shipped manifest turns the check on. The tests that ship no key accept
  // unsigned manifests.
  Ship("1.0.0", TestKey().PublicBase64());
  server_.Answer("/update", 200, c.body(*this, Signed(Remote("1.0.1", {Item("b.pack", "b", "1.0.1")}))));
  ServePair("b.pack", "b");
  auto s = Build();
  RunToEnd(s);
  if (c.reason.empty()) {
    ASSERT_TRUE(Mounted()) << log_->All();
    EXPECT_EQ(TextOf("app/b", "Assets/App/b.txt"), "text of b");
    // The merged manifest is the app's own record: it carries no stale signature.
    EXPECT_FALSE(UpdateData::Parse(ReadBytes(data() + "/update.txt")).signature);
  } else {
    EXPECT_FALSE(Mounted());
    EXPECT_EQ(s.errLabel->GetText(), c.reason);
    // The check comes before any download and before the merged manifest is written, so a refused
    // manifest leaves neither a request for a pair nor an "update.txt".
    EXPECT_TRUE(server_.RequestsTo("/files/b.pack.des").empty());
    EXPECT_FALSE(fs::exists(data() + "/update.txt"));
    EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "[AssetUpdate] remote update.txt: ")) << log_->All();
  }
}

// The cases fall into three groups: signed manifests in any layout are accepted, those changed,
// unsigned or signed by another key are refused, and so are those signed properly but with an
// entry that lacks a digest or size. The refused ones show the same reason, so the log has to be
// read for the details.
INSTANTIATE_TEST_SUITE_P(
    Manifests, AutoUpdateSignatureTest,
    testing::Values(SignCase{"Signed", [](AutoUpdateFlowTest&, UpdateData m) { return m.ToJson(2); }, ""},
                    // The signed text depends neither on the file's layout nor on keys the record ignores.
                    SignCase{"SignedOtherLayout",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               // Reading the JSON and writing it again loses the indentation, and
                               // one unknown key is added. The served text differs from the signed
                               // manifest's own, but the record parsed from it is the same.
                               auto json = nlohmann::json::parse(m.ToJson());
                               json["comment"] = "not part of the record";
                               return json.dump();
                             },
                             ""},
                    SignCase{"Tampered",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               (*m.list)[0].size += 1;
                               return m.ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"TamperedVersion",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               // The version is outside the list, so this shows that the signature
                               // covers it as well as the entries.
                               m.version = "1.0.9";
                               return m.ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"Unsigned",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               // Once a key is shipped, leaving the signature out is a failure and
                               // does not switch the check off.
                               m.signature.reset();
                               return m.ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"OtherKey",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               m.signature.reset();
                               // The signature is well formed and fits the text, but it was made
                               // with a fresh pair that has nothing to do with the shipped key.
                               m.signature = SigningKey().Sign(App::ManifestSignature::CanonicalText(m));
                               return m.ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"GarbledSignature",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               m.signature = "!!";
                               return m.ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"EntryWithoutSha256",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               (*m.list)[0].sha256.reset();
                               // Signed again after the digest was removed, so the refusal is
                               // about the missing digest and not about a signature left over from
                               // other content. The two cases below do the same for the
                               // description's digest and size.
                               return AutoUpdateSignatureTest::Signed(m).ToJson(2);
                             },
                             "RemoteSignError"},
                    // The index of a pack redirects its bundle keys: a signed list pins it too.
                    SignCase{"EntryWithoutDesSha256",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               (*m.list)[0].desSha256.reset();
                               return AutoUpdateSignatureTest::Signed(m).ToJson(2);
                             },
                             "RemoteSignError"},
                    SignCase{"EntryWithoutDesSize",
                             [](AutoUpdateFlowTest&, UpdateData m) {
                               (*m.list)[0].desSize = 0;
                               return AutoUpdateSignatureTest::Signed(m).ToJson(2);
                             },
                             "RemoteSignError"}),
    [](const testing::TestParamInfo<SignCase>& info) { return info.param.name; });

// A shipped key that cannot be read must not count as no key. The check fails even though the
// manifest is signed and its version equals the shipped one, and the log names the field to
// correct.
TEST_F(AutoUpdateFlowTest, AShippedKeyThatIsNoKeyFailsTheCheck) {
  Ship("1.0.0", "bm90IGEga2V5");
  server_.Answer("/update", 200, AutoUpdateSignatureTest::Signed(Remote("1.0.0", {})).ToJson());
  auto s = Build();
  RunToEnd(s);
  EXPECT_EQ(s.errLabel->GetText(), "RemoteSignError");
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "\"publicKey\" is not a Base64 Ed25519 public key"))
      << log_->All();
}

TEST_F(AutoUpdateFlowTest, HostileNamesNeverWriteOutsideTheDataFolder) {
  Ship();
  UpdateDataItem climbing = Item("../escape.pack", "b", "1.0.1");
  ServeRemote(Remote("1.0.1", {climbing}));
  // Joined to the download root, "../escape.pack" leads to this address. The server could answer
  // both files, so the download can fail only because the name is refused, which the single
  // recorded request confirms.
  server_.Answer("/escape.pack.des", 200, "des");
  server_.Answer("/escape.pack", 200, packs_["b"]);
  auto s = Build();
  RunToEnd(s);
  EXPECT_EQ(s.errLabel->GetText(), "DownloadFail");
  EXPECT_FALSE(fs::exists(fs::path(data()).parent_path() / "escape.pack"));
  EXPECT_FALSE(fs::exists(fs::path(data()).parent_path() / "escape.pack.des"));
  EXPECT_EQ(server_.Requests().size(), 1u) << "only the manifest was asked for";
}

TEST_F(AutoUpdateFlowTest, AShippedEntryThatClimbsOutStopsTheFlowBeforeAnyCopy) {
  Ship();
  shippedManifest_.list = {Item("../a.pack", "a", "1.0.0")};
  WriteRaw(shipped() + "/update.txt", shippedManifest_.ToJson());
  auto t = Build();
  // This stop shows no error panel, so the logged error is the only sign to wait for.
  RunUntilStopped();
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "refused the shipped file name \"../a.pack\"")) << log_->All();
  EXPECT_FALSE(fs::exists(fs::path(data()).parent_path() / "a.pack"));
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(t.err->IsActive());
}

TEST_F(AutoUpdateFlowTest, AnUnreadableShippedManifestOrFileStopsTheFlow) {
  // The JSON is well formed, but the version is a number where a string or null is required. The
  // flow stops at reading the shipped manifest, so the waiting panel stays and nothing is asked of
  // the server.
  WriteRaw(shipped() + "/update.txt", "{\"version\": 1}");
  auto s = Build();
  RunUntilStopped();
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "\"version\" must be a string or null")) << log_->All();
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(s.err->IsActive());
  EXPECT_TRUE(s.wait->IsActive());
}

TEST_F(AutoUpdateFlowTest, AMissingShippedPackStopsTheFlowAfterItsDescriptionWithTheRetry) {
  Ship();
  fs::remove(shipped() + "/a.pack");
  auto t = Build();
  RunUntilStopped();
  const std::string failure = (fs::path(shipped()) / "a.pack").string() + " -> ";
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, failure)) << log_->All();
  ASSERT_TRUE(t.err->IsActive());
  // rfind with position 0 matches only at the very start, so this checks that the text begins with
  // the path; what follows is the system's own reason.
  EXPECT_EQ(t.errLabel->GetText().rfind(failure, 0), 0u) << t.errLabel->GetText();
  // Its description file came first and stays; the flow went no further.
  EXPECT_TRUE(fs::exists(data() + "/a.pack.des"));
  EXPECT_FALSE(fs::exists(data() + "/a.pack"));
  EXPECT_TRUE(server_.Requests().empty());

  // The retry copies again, not asks the server: the install goes on from its pack.
  WriteRaw(shipped() + "/a.pack", packs_["a"]);
  ServeRemote(Remote("1.0.0", {}));
  t.retry->Press();
  RunToEnd(t);
  ASSERT_TRUE(Mounted()) << log_->All();
  EXPECT_EQ(ReadBytes(data() + "/a.pack"), packs_["a"]);
  // The single request shows that the first pass never reached the server and that the retry went
  // on to it once the copy had succeeded.
  EXPECT_EQ(server_.RequestsTo("/update").size(), 1u);
}

TEST_F(AutoUpdateFlowTest, ADataFolderThatCannotBeEmptiedLeavesTheInstallUnrecorded) {
  Ship();
  // A plain file in place of the folder makes listing it fail with "Not a directory", whatever
  // rights the test runs with.
  fs::remove_all(data());
  WriteRaw(data(), "a file where the data folder belongs");
  auto s = Build();
  RunToEnd(s);
  ASSERT_TRUE(s.err->IsActive()) << log_->All();
  EXPECT_EQ(s.errLabel->GetText(), "cannot empty the data folder " + data() + ": Not a directory");
  // So the next start (or the retry) empties it again before it copies anything.
  EXPECT_EQ(PreferenceStore::GetString("tavro.install_version"), "");
  EXPECT_TRUE(server_.Requests().empty());
}

// With no manifest there is nothing to install or ask for. The count of one makes sure that the
// failure is reported once and does not bring further errors in the frames that follow.
TEST_F(AutoUpdateFlowTest, NoShippedManifestIsOneErrorLine) {
  auto u = Build();
  RunUntilStopped();
  EXPECT_EQ(log_->Count(Engine::LogLevel::Error), 1u) << log_->All();
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "update.txt")) << log_->All();
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(AutoUpdateFlowTest, ADescriptionWithoutItsPackIsCompletedFromTheShippedFolder) {
  Ship();
  // The matching version keeps the flow from installing from scratch, so the missing pack has to
  // be noticed by itself. The missing "LastInstallVersion:" line below confirms that no full
  // install ran.
  PreferenceStore::SetString("tavro.install_version", "1.0.0");
  // A description file without its pack (a copy cut short) is completed.
  WriteRaw(data() + "/a.pack.des", descriptions_["a"]);
  ServeRemote(Remote("1.0.0", {}));
  auto s = Build();
  RunToEnd(s);
  ASSERT_TRUE(Mounted()) << log_->All();
  EXPECT_EQ(ReadBytes(data() + "/a.pack"), packs_["a"]);
  EXPECT_FALSE(log_->Contains("LastInstallVersion:"));
}

TEST_F(AutoUpdateFlowTest, TheBackgroundComesFromTheShippedPicture) {
  Ship();
  // A 1x1 PNG.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                               0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
                               0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The name ends in ".jpg" but the bytes are a PNG, so the picture has to be recognised by its
  // content.
  WriteRaw(shipped() + "/loading.jpg", std::string(reinterpret_cast<const char*>(png), sizeof png));
  ServeRemote(Remote("1.0.0", {}));
  auto s = Build();
  RunToEnd(s);
  // The picture is loaded apart from the update, so it may still be on its way when the content is
  // mounted.
  ASSERT_TRUE(RunUntil([&] { return s.background->GetTexture() != nullptr; })) << log_->All();
}

}  // namespace

namespace {

// The update scene as the first scene's document names it; the retry control is the error
// panel's button.
const char* kUpdateScene = R"({"objects": [{
  "name": "Update", "transform": {"type": "UIRect"},
  "components": [{"type": "AutoUpdate", "fields": {
    "waitPanel": {"ref": "wait"}, "loadingPanel": {"ref": "loading"}, "loadingLabel": {"ref": "label"},
    "loadingBar": {"ref": "bar"}, "errPanel": {"ref": "err"}, "errLabel": {"ref": "errText"},
    "nextScene": "Game", "useInEditor": true, "maxFileCount": 1}}],
  "children": [
    {"name": "Wait", "id": "wait", "transform": {"type": "UIRect"}},
    {"name": "Loading", "id": "loading", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Label", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "label", "fields": {"text": "Loading"}}]},
      {"name": "Bar", "transform": {"type": "UIRect"}, "components": [{"type": "Slider", "id": "bar"}]}]},
    {"name": "Err", "id": "err", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Text", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "errText"}]},
      {"name": "Retry", "transform": {"type": "UIRect"}, "components": [{"type": "Button"}]}]}]}]})";

// Builds the scene from its document instead of from C++ and takes it through one failure and one
// retry. The checks after loading show that plain fields and references between objects were both
// read.
TEST_F(AutoUpdateFlowTest, TheUpdateSceneReadsFromADocumentAndItsRetryButtonWorks) {
  // The document names its components by type, so the types have to be registered before it is
  // parsed.
  App::ShellTypes::RegisterAll();
  Ship();
  Reply busy;
  busy.status = 503;
  // The answers are given in order: the first request fails and the second gets a valid manifest.
  // One failed request for the manifest is enough to show the panel, unlike a pack, which is tried
  // several times first.
  server_.Answer("/update", std::vector<Reply>{busy, [&] {
                                                 Reply r;
                                                 r.body = Remote("1.0.0", {}).ToJson();
                                                 return r;
                                               }()});
  for (auto& root : Engine::Document::ParseObjects(kUpdateScene, "update")) World::Current().Adopt(std::move(root));
  auto* update = SceneObject::Find("Update")->GetComponent<AutoUpdate>();
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->maxFileCount, 1);
  EXPECT_TRUE(update->useInEditor);
  ASSERT_TRUE(update->errPanel);

  ASSERT_TRUE(RunUntil([&] { return update->errPanel->IsActive(); })) << log_->All();
  EXPECT_EQ(update->errLabel->GetText(), "HTTP/1.1 503 Service Unavailable");
  // The document gives this button no action, so the press works only because the component
  // connected it. The component pointer must not be used after the wait below, since entering the
  // next scene destroys the update scene.
  update->errPanel->GetTransform()->Find("Retry")->GetSceneObject()->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([&] { return !loadedScenes_.empty(); })) << log_->All();
  EXPECT_EQ(loadedScenes_, std::vector<std::string>{"Game"});
}

}  // namespace
