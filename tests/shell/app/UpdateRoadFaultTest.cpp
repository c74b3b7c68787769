#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/manifest/UpdateData.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Packer.h"

// The start-up road under the faults a device meets: content packed by the packer, the update
// server on loopback, the app's first scene from its document. Each case runs a first start,
// looks at what the player sees and what the data folder holds, then heals the server and runs
// again (the retry control, or a new start) and checks that the update content is there.

namespace {

using Testing::ReadFile;
using Testing::WriteFile;

namespace fs = std::filesystem;
using Engine::World;
using Reply = Testing::LoopbackHttpServer::Reply;
using Vestan::Core::AssetBundleLoader;

// The app's first scene: the update flow with its panels and a stall limit that a loaded machine
// meets on every healthy transfer.
const char* kStartScene = R"({"objects": [{
  "name": "Update", "transform": {"type": "UIRect"},
  "components": [{"type": "AutoUpdate", "fields": {
    "waitPanel": {"ref": "wait"}, "loadingPanel": {"ref": "loading"}, "loadingLabel": {"ref": "label"},
    "loadingBar": {"ref": "bar"}, "errPanel": {"ref": "err"}, "errLabel": {"ref": "errText"},
    "nextScene": "Game", "stallTimeout": 2}}],
  "children": [
    {"name": "Wait", "id": "wait", "transform": {"type": "UIRect"}},
    {"name": "Loading", "id": "loading", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Label", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "label"}]},
      {"name": "Bar", "transform": {"type": "UIRect"}, "components": [{"type": "Slider", "id": "bar"}]}]},
    {"name": "Err", "id": "err", "active": false, "transform": {"type": "UIRect"}, "children": [
      {"name": "Text", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "errText"}]},
      {"name": "Retry", "transform": {"type": "UIRect"}, "components": [{"type": "Button"}]}]}]}]})";

constexpr size_t kBigSize = 20 * 1024 * 1024;

// Packs the content once for every case: base.pack shipped (1.0.0), extra.pack (1.0.1) and a
// 20 MiB big.pack (1.0.1) on the server.
const fs::path& PackedContent() {
  static Testing::TempDir dir;
  // The initialiser of a function-local static runs once per process, so the packer's cost is paid
  // by whichever test comes first. The folder is declared before it because the lambda writes into
  // it, and it stays until the process ends.
  static bool packed = [] {
    dir.Write("content/Assets/App/Base/base.txt", "base text");
    dir.Write("content/Assets/App/Extra/news.txt", "fresh news");
    std::string big(kBigSize, '\0');
    // Each byte depends only on its index, so every run packs the same content without a large
    // fixture file.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    dir.Write("content/Assets/App/Big/big.bytes", big);
    dir.Write("content/pack.json", R"({
      "platform": "Android", "version": "1.0.1", "shippedVersion": "1.0.0",
      "downloadRoot": "http://placeholder/packs/", "updateURL": "http://placeholder/update.txt",
      "bundles": ["App/Base", "App/Extra", "App/Big"],
      "packs": [
        {"file": "base.pack", "ver": "1.0.0", "bundles": ["app/base"]},
        {"file": "extra.pack", "ver": "1.0.1", "shipped": false, "bundles": ["app/extra"]},
        {"file": "big.pack", "ver": "1.0.1", "shipped": false, "bundles": ["app/big"]}
      ]})");
    Vestan::Pack::PackOptions options;
    options.contentDir = dir / "content";
    options.outputDir = dir / "out";
    options.seed = 5;
    Vestan::Pack::Packer(options).Run();
    return true;
  }();
  (void)packed;
  return dir.path();
}

class UpdateRoadFaultTest : public testing::Test {
 public:
  void SetUp() override {
    const fs::path& packed = PackedContent();
    server_.Start();
    fs::copy(packed / "out/shipped", dir_ / "shipped", fs::copy_options::recursive);
    App::UpdateData shipped = App::UpdateData::Parse(ReadFile(dir_ / "shipped/update.txt"));
    shipped.updateURL = server_.Url("/update.txt");
    shipped.downloadRoot = server_.Url("/packs/");
    WriteFile(dir_ / "shipped/update.txt", shipped.ToJson(2));
    WriteFile(dir_ / "shipped/scenes/Start.json", kStartScene);
    WriteFile(dir_ / "shipped/scenes/Game.json", R"({"objects": [{"name": "GameRoot"}]})");
    Engine::Paths::SetShippedFolder(dir_ / "shipped");
    Engine::Paths::SetHome(dir_ / "home");
    App::ShellTypes::RegisterAll();
    World::Current().SetSceneSource(Engine::Document::SceneFolder(dir_ / "shipped/scenes"));
    ServeGood();
  }

  // The server's manifest without the big pack unless asked for, downloads from this server.
  App::UpdateData Remote(bool withBig = false) const {
    App::UpdateData remote = App::UpdateData::Parse(ReadFile(PackedContent() / "out/remote/update.txt"));
    remote.downloadRoot = server_.Url("/packs/");
    remote.updateURL = server_.Url("/update.txt");
    std::vector<App::UpdateDataItem> list;
    for (const auto& item : *remote.list)
      if (withBig || item.file != "big.pack") list.push_back(item);
    remote.list = list;
    return remote;
  }
  static const std::string& Pack(const std::string& file) {
    static std::map<std::string, std::string> read;
    auto it = read.find(file);
    if (it == read.end()) it = read.emplace(file, ReadFile(PackedContent() / "out/remote" / file)).first;
    return it->second;
  }

  void ServeGood(bool withBig = false) {
    // Also used to heal the server: answering the same paths again puts the good replies in place
    // of a row's faulty ones. A test that wants its own reply must therefore set it after this
    // call.
    server_.Answer("/update.txt", 200, Remote(withBig).ToJson());
    for (const char* file : {"extra.pack", "extra.pack.des", "big.pack", "big.pack.des"}) {
      server_.Answer(std::string("/packs/") + file, 200, Pack(file));
    }
  }

  fs::path data() const { return Engine::Paths::dataFolder(); }

  // The text with "<shipped>" and "<data>" standing for the two folders.
  std::string Expand(std::string text) const {
    for (const auto& [name, folder] : {std::pair<std::string, std::string>{"<shipped>", (dir_ / "shipped").string()},
                                       std::pair<std::string, std::string>{"<data>", data().string()}}) {
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), folder);
    }
    return text;
  }

  // The files below the data folder, as relative paths.
  std::set<std::string> DataFiles() const {
    std::set<std::string> files;
    if (!fs::is_directory(data())) return files;
    for (const auto& entry : fs::recursive_directory_iterator(data())) {
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), data()).string());
    }
    return files;
  }

  Engine::SceneObject* Child(const std::string& name) {
    // The name is a path below the Update object, such as "Err/Text". Once the game scene has
    // replaced the start scene there is no Update object, and the null result makes ErrorShown
    // false and ErrorText empty.
    Engine::SceneObject* update = Engine::SceneObject::Find("Update");
    Engine::Transform* child = update ? update->GetTransform()->Find(name) : nullptr;
    return child ? child->GetSceneObject() : nullptr;
  }
  bool InGame() { return World::Current().ActiveScene().GetName() == "Game"; }
  bool ErrorShown() {
    Engine::SceneObject* err = Child("Err");
    return err && err->IsActive();
  }
  std::string ErrorText() {
    Engine::SceneObject* text = Child("Err/Text");
    return text ? text->GetComponent<Engine::Text>()->GetText() : "";
  }

  // A start of the app: runs until the game scene or the error panel shows.
  bool Start() {
    // Loading the scene is what makes a second start possible: after a successful run the game
    // scene is still active, and RunToOutcome would return at once. The process stays the same, so
    // singletons and static state carry over between starts.
    World::Current().LoadSceneNow("Start");
    return RunToOutcome();
  }
  bool RunToOutcome() {
    // Real time is used because the server's delays are real. Twenty seconds lies far above the
    // 0.3 second stall limit and the 5 second server pauses, so a false result means that the flow
    // is stuck, not slow.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!InGame() && !ErrorShown()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      World::Current().Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool Retry() {
    // Needs the start scene with its panels. RunToOutcome stops as soon as it sees an active error
    // panel, so the press must have hidden the old one by the time it returns.
    Child("Err/Retry")->GetComponent<Engine::Button>()->Press();
    return RunToOutcome();
  }

  Testing::TempDir dir_;
  Engine::ScopedLogCapture log_;
  Testing::LoopbackHttpServer server_;
};

// These sets mark how far a start got. Base files appear even when nothing was downloaded, the
// description of extra.pack arrives before the pack itself, and update.txt is present only when
// the whole update went through.
const std::set<std::string> kHealthy = {"base.pack", "base.pack.des", "extra.pack", "extra.pack.des", "update.txt"};
const std::set<std::string> kShippedOnly = {"base.pack", "base.pack.des"};
const std::set<std::string> kDescriptionSaved = {"base.pack", "base.pack.des", "extra.pack.des"};

enum class Heal { Retry, Restart, Never };

struct FaultCase {
  std::string name;
  std::function<void(UpdateRoadFaultTest&)> arrange;
  std::string shown;                // the error panel's text; empty: the game scene was entered
  std::string logged;               // a line of the log that names the fault
  std::set<std::string> dataAfter;  // the data folder after the first start
  Heal heal;                        // how the player gets the update once the server is good again
  // What the player mends on the device before healing (a folder that takes files again).
  std::function<void(UpdateRoadFaultTest&)> mend = nullptr;
};

// A folder where the data folder must write a file of that name: the save fails, as on a
// read-only or full data folder (which root, running the tests, would still write to).
void BlockFile(UpdateRoadFaultTest& t, const std::string& name) { fs::create_directories(t.data() / name); }
void UnblockFile(UpdateRoadFaultTest& t, const std::string& name) { fs::remove_all(t.data() / name); }
// The data folder itself is a file: it can be neither listed nor written into.
void DataFolderAsFile(UpdateRoadFaultTest& t) {
  fs::remove_all(t.data());
  WriteFile(t.data(), "not a folder");
}
void DataFolderBack(UpdateRoadFaultTest& t) {
  fs::remove(t.data());
  fs::create_directories(t.data());
}

// Builds a reply whose body breaks off after the given number of bytes. Without headers it carries
// no ETag, so the client has nothing to tie a later Range request to.
Reply Cut(std::string body, long at, std::map<std::string, std::string> headers = {}) {
  Reply reply;
  reply.body = std::move(body);
  reply.truncateAt = at;
  reply.headers = std::move(headers);
  return reply;
}

const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      {"SecondStartKeepsTheUpdateContent", [](UpdateRoadFaultTest&) {}, "", "", kHealthy, Heal::Restart},
      {"SoftNotFoundDescriptionFile",
       [](UpdateRoadFaultTest& t) {
         Reply page;
         page.body = "<html><body>Not found</body></html>";
         page.contentType = "text/html";
         t.server_.Answer("/packs/extra.pack.des", page);
       },
       "DownloadFail", "[AssetUpdate] size error", kShippedOnly, Heal::Retry},
      {"SoftNotFoundDescriptionFileWithoutItsDigests",
       [](UpdateRoadFaultTest& t) {
         App::UpdateData remote = t.Remote();
         for (auto& item : *remote.list) {
           item.desSize = 0;
           item.desSha256.reset();
         }
         t.server_.Answer("/update.txt", 200, remote.ToJson());
         t.server_.Answer("/packs/extra.pack.des", 200, "<html><body>Not found</body></html>");
       },
       "DownloadFail", "[AssetUpdate] description error extra.pack.des", kShippedOnly, Heal::Retry},
      {"DescriptionFileOfAnotherPack",
       [](UpdateRoadFaultTest& t) {
         std::string other = t.Pack("big.pack.des");
         other.resize(t.Pack("extra.pack.des").size(), ' ');
         t.server_.Answer("/packs/extra.pack.des", 200, other);
       },
       "DownloadFail", "[AssetUpdate] sha256 error extra.pack.des", kShippedOnly, Heal::Retry},
      {"PackCutShortWithoutValidator",
       [](UpdateRoadFaultTest& t) { t.server_.Answer("/packs/extra.pack", Cut(t.Pack("extra.pack"), 100)); },
       "DownloadFail", "[AssetUpdate] error:", kDescriptionSaved, Heal::Retry},
      {"PackOfAnotherLength",
       [](UpdateRoadFaultTest& t) { t.server_.Answer("/packs/extra.pack", 200, t.Pack("extra.pack") + "tail"); },
       "DownloadFail", "[AssetUpdate] size error", kDescriptionSaved, Heal::Retry},
      {"StalledManifest",
       [](UpdateRoadFaultTest& t) {
         Reply silent;
         silent.holdUntilReleased = true;
         t.server_.Answer("/update.txt", silent);
       },
       "no data from ", "[AssetUpdate] no data from ", kShippedOnly, Heal::Retry},
      {"StalledPack",
       [](UpdateRoadFaultTest& t) {
         Reply stuck;
         stuck.body = t.Pack("extra.pack");
         stuck.pauseAt = 100;
         stuck.holdUntilReleased = true;
         t.server_.Answer("/packs/extra.pack", stuck);
       },
       "DownloadFail", "[AssetUpdate] error:no data from ", kDescriptionSaved, Heal::Retry},
      {"NumberTooLargeInTheManifest",
       [](UpdateRoadFaultTest& t) { t.server_.Answer("/update.txt", 200, R"({"version":1e999})"); }, "RemoteError",
       "number overflow", kShippedOnly, Heal::Retry},
      {"DownloadRootIsALocalFolder",
       [](UpdateRoadFaultTest& t) {
         App::UpdateData remote = t.Remote();
         remote.downloadRoot = "file://" + (PackedContent() / "out/remote").string() + "/";
         t.server_.Answer("/update.txt", 200, remote.ToJson());
       },
       "DownloadFail", "the scheme is \"file\", not http or https", kShippedOnly, Heal::Retry},
      {"UpdateAddressIsALocalFile",
       [](UpdateRoadFaultTest& t) {
         App::UpdateData shipped = App::UpdateData::Parse(ReadFile(t.dir_ / "shipped/update.txt"));
         shipped.updateURL = "file://" + (PackedContent() / "out/remote/update.txt").string();
         WriteFile(t.dir_ / "shipped/update.txt", shipped.ToJson());
       },
       "RemoteError", "the scheme is \"file\", not http or https", kShippedOnly, Heal::Never},
      {"InstalledManifestNamesALocalUpdateAddress",
       [](UpdateRoadFaultTest& t) {
         Engine::PreferenceStore::SetString("tavro.install_version", "1.0.0");
         App::UpdateData installed = t.Remote();
         installed.version = "1.0.0";
         installed.updateURL = "file://" + (PackedContent() / "out/remote/update.txt").string();
         WriteFile(t.data() / "update.txt", installed.ToJson());
       },
       "", "is not http or https: the shipped update address is used", kHealthy, Heal::Restart},
      {"DebrisOfAKilledStart",
       [](UpdateRoadFaultTest& t) {
         Engine::PreferenceStore::SetString("tavro.install_version", "1.0.0");
         WriteFile(t.data() / "extra.pack.4242-1.download.7.part", std::string(1000, 'x'));
         WriteFile(t.data() / "sub/b.pack.4242-2.download", std::string(200, 'y'));
         WriteFile(t.data() / "base.pack.4242-3.tmp", std::string(30, 'z'));
         WriteFile(t.data() / "sub/c.pack.partial", "");
         WriteFile(t.data() / "sub/notes.4242-1.txt", "not ours");
       },
       "",
       "[AssetUpdate] removed 4 unfinished files, 1230 bytes reclaimed",
       {"base.pack", "base.pack.des", "extra.pack", "extra.pack.des", "update.txt", "sub/notes.4242-1.txt"},
       Heal::Restart},
      // The data folder refuses files: each step that writes or deletes there shows its failure
      // with the retry, which goes on from that step once the folder is mended.
      {"ShippedPackCannotBeCopied",
       [](UpdateRoadFaultTest& t) { BlockFile(t, "base.pack.des"); },
       "<shipped>/base.pack.des -> FileUtil: cannot save <data>/base.pack.des: Is a directory",
       "StreamingAssets -> <data>/base.pack.des",
       {},
       Heal::Retry,
       [](UpdateRoadFaultTest& t) { UnblockFile(t, "base.pack.des"); }},
      {"DataFolderCannotBeEmptied",
       DataFolderAsFile,
       "cannot empty the data folder <data>: Not a directory",
       "LastInstallVersion:",
       {},
       Heal::Retry,
       DataFolderBack},
      {"DataFolderGoneAfterAnInstall",
       [](UpdateRoadFaultTest& t) {
         Engine::PreferenceStore::SetString("tavro.install_version", "1.0.0");
         DataFolderAsFile(t);
       },
       "<shipped>/base.pack.des -> cannot write <data>/base.pack.des: its folder does not exist",
       "",
       {},
       Heal::Retry,
       DataFolderBack},
      {"InstalledManifestCannotBeWritten",
       [](UpdateRoadFaultTest& t) { BlockFile(t, "update.txt"); },
       "FileUtil: cannot save <data>/update.txt: Is a directory",
       "[AssetUpdate] save:<data>/extra.pack size:",
       {"base.pack", "base.pack.des", "extra.pack", "extra.pack.des"},
       Heal::Retry,
       [](UpdateRoadFaultTest& t) { UnblockFile(t, "update.txt"); }},
  };
  return cases;
}

// googletest finds this by argument-dependent lookup and prints the row's name on failure in place
// of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class UpdateRoadFault : public UpdateRoadFaultTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(UpdateRoadFault, ShowsTheFaultKeepsNoDebrisAndHealsOnTheNextRun) {
  const FaultCase& c = GetParam();
  c.arrange(*this);
  ASSERT_TRUE(Start()) << "stuck on the wait panel\n" << log_->All();
  if (c.shown.empty()) {
    EXPECT_TRUE(InGame()) << ErrorText() << "\n" << log_->All();
  } else {
    ASSERT_TRUE(ErrorShown()) << log_->All();
    EXPECT_EQ(ErrorText().rfind(Expand(c.shown), 0), 0u) << ErrorText();
  }
  if (!c.logged.empty()) {
    EXPECT_TRUE(log_->Contains(Expand(c.logged))) << log_->All();
  }
  EXPECT_EQ(DataFiles(), c.dataAfter) << log_->All();
  if (c.heal == Heal::Never) return;

  const size_t fetched = server_.RequestsTo("/packs/extra.pack").size();
  ServeGood();
  if (c.mend) c.mend(*this);
  ASSERT_TRUE(c.heal == Heal::Retry ? Retry() : Start()) << log_->All();
  ASSERT_TRUE(InGame()) << ErrorText() << "\n" << log_->All();
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/extra")) << log_->All();
  std::set<std::string> healthy = c.dataAfter;
  healthy.insert(kHealthy.begin(), kHealthy.end());
  EXPECT_EQ(DataFiles(), healthy);
  // A pack already in place is never fetched again.
  if (c.shown.empty()) {
    EXPECT_EQ(server_.RequestsTo("/packs/extra.pack").size(), fetched);
  }
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateRoadFault, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return info.param.name; });

// A 20 MiB pack cut at 90% continues from where it stopped when the server named a validator:
// the retry asks for the rest with Range and If-Range, and the digest still covers the file.
enum class Second { Honoured, Ignored, Changed };

// A row describes the reply that follows the interruption and whether the client may keep the
// bytes it already has.
struct ResumeCase {
  std::string name;
  Second second;  // how the server answers the retry
  bool killed;    // the first start was killed: the partial file is found at start
  bool resumed;   // only the rest came
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class UpdateRoadResume : public UpdateRoadFaultTest, public testing::WithParamInterface<ResumeCase> {};

TEST_P(UpdateRoadResume, ACutPackContinuesWithARangeRequest) {
  const ResumeCase& c = GetParam();
  const std::string& big = Pack("big.pack");
  const long cut = static_cast<long>(big.size() * 9 / 10);
  const std::map<std::string, std::string> etag = {{"ETag", "\"v1\""}};
  Reply second;
  second.body = big;
  second.headers = c.second == Second::Changed ? std::map<std::string, std::string>{{"ETag", "\"v2\""}} : etag;
  second.honourRanges = c.second != Second::Ignored;
  ServeGood(true);
  if (c.killed) {
    Engine::PreferenceStore::SetString("tavro.install_version", "1.0.0");
    WriteFile(data() / "big.pack.partial", big.substr(0, static_cast<size_t>(cut)));
    WriteFile(data() / "big.pack.partial.tag", server_.Url("/packs/big.pack") + "\n\"v1\"\n");
    server_.Answer("/packs/big.pack", second);
  } else {
    server_.Answer("/packs/big.pack", std::vector<Reply>{Cut(big, cut, etag), second});
  }
  ASSERT_TRUE(Start()) << log_->All();
  ASSERT_TRUE(InGame()) << ErrorText() << "\n" << log_->All();
  auto asked = server_.RequestsTo("/packs/big.pack");
  ASSERT_EQ(asked.size(), c.killed ? 1u : 2u);
  EXPECT_EQ(asked.back().Header("Range"), "bytes=" + std::to_string(cut) + "-");
  EXPECT_EQ(asked.back().Header("If-Range"), "\"v1\"");
  EXPECT_TRUE(ReadFile(data() / "big.pack") == big);
  EXPECT_FALSE(fs::exists(data() / "big.pack.partial"));
  EXPECT_FALSE(fs::exists(data() / "big.pack.partial.tag"));
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/big")) << log_->All();
  EXPECT_EQ(log_->Contains("[AssetUpdate] resumed big.pack at " + std::to_string(cut)), c.resumed) << log_->All();
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRoadResume,
                         testing::Values(ResumeCase{"ServerHonoursTheRange", Second::Honoured, false, true},
                                         ResumeCase{"ServerIgnoresTheRange", Second::Ignored, false, false},
                                         ResumeCase{"FileChangedOnTheServer", Second::Changed, false, false},
                                         ResumeCase{"KilledStartLeftThePartialFile", Second::Honoured, true, true}),
                         [](const auto& info) { return info.param.name; });

// Several pairs at once (the demo's setting): the packs mount in the manifest's order whatever
// order they arrive in, and a pair that fails ends the others, whose partial files the retry
// continues.
class UpdateRoadParallelTest : public UpdateRoadFaultTest {
 public:
  void SetUp() override {
    UpdateRoadFaultTest::SetUp();
    std::string scene = kStartScene;
    // A held answer waits for the test, not for the stall limit.
    const std::string stall = "\"stallTimeout\": 2";
    scene.replace(scene.find(stall), stall.size(), "\"stallTimeout\": 60, \"maxConcurrentDownloads\": 3");
    WriteFile(dir_ / "shipped/scenes/Start.json", scene);
    ServeGood(true);
  }

  bool RunUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      World::Current().Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Where the first log line with exactly this text stands; -1 when none.
  long LogLine(const std::string& text) {
    for (size_t i = 0; i < log_->entries.size(); ++i)
      if (log_->entries[i].text == text) return static_cast<long>(i);
    return -1;
  }
  long SaveLine(const std::string& file) {
    const std::string prefix = "[AssetUpdate] save:" + (data() / file).string() + " size:";
    for (size_t i = 0; i < log_->entries.size(); ++i)
      if (log_->entries[i].text.rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
  }
  uint64_t PartialBytes(const std::string& file) const {
    std::error_code ec;
    uint64_t size = fs::file_size(data() / (file + ".partial"), ec);
    return ec ? 0 : size;
  }
};

TEST_F(UpdateRoadParallelTest, PacksArriveInAnyOrderAndMountInTheManifestsOrder) {
  // extra.pack comes first in the list; its answer waits until big.pack is saved.
  Reply held;
  held.body = Pack("extra.pack");
  held.holdUntilReleased = true;
  server_.Answer("/packs/extra.pack", held);
  World::Current().LoadSceneNow("Start");
  ASSERT_TRUE(RunUntil([&] { return SaveLine("big.pack") >= 0; })) << log_->All();
  EXPECT_EQ(SaveLine("extra.pack"), -1);
  server_.Release();
  ASSERT_TRUE(RunToOutcome()) << log_->All();
  ASSERT_TRUE(InGame()) << ErrorText() << "\n" << log_->All();

  EXPECT_LT(SaveLine("big.pack"), SaveLine("extra.pack"));
  const long extraMounted = LogLine((data() / "extra.pack").string());
  const long bigMounted = LogLine((data() / "big.pack").string());
  ASSERT_GE(extraMounted, 0) << log_->All();
  EXPECT_LT(extraMounted, bigMounted);
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/extra")) << log_->All();
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/big")) << log_->All();
  EXPECT_EQ(server_.RequestsTo("/packs/extra.pack").size(), 1u);
  EXPECT_EQ(server_.RequestsTo("/packs/big.pack").size(), 1u);
}

TEST_F(UpdateRoadParallelTest, AFailedPairEndsTheOthersAndTheRetryContinuesTheirPartialFiles) {
  const std::string& big = Pack("big.pack");
  const std::map<std::string, std::string> etag = {{"ETag", "\"v1\""}};
  // big.pack stops after 3 MiB and stays silent; extra.pack's failure waits for the test.
  Reply stuck;
  stuck.body = big;
  stuck.headers = etag;
  stuck.pauseAt = 3 << 20;
  stuck.pauseSeconds = 600;
  server_.Answer("/packs/big.pack", stuck);
  Reply missing;
  missing.status = 404;
  missing.holdUntilReleased = true;
  server_.Answer("/packs/extra.pack", missing);
  World::Current().LoadSceneNow("Start");
  // Written to the file in whole blocks: the first block is there.
  ASSERT_TRUE(RunUntil([&] {
    return PartialBytes("big.pack") >= (1u << 20) && server_.RequestsTo("/packs/extra.pack").size() == 1;
  })) << log_->All();
  server_.Release();
  ASSERT_TRUE(RunToOutcome()) << log_->All();
  ASSERT_TRUE(ErrorShown()) << log_->All();
  EXPECT_EQ(ErrorText(), "DownloadFail");
  EXPECT_EQ(server_.RequestsTo("/packs/extra.pack").size(), 3u);

  // big.pack's transfer ended with the failure, its bytes kept for the retry.
  const uint64_t kept = PartialBytes("big.pack");
  EXPECT_GE(kept, 1u << 20);
  EXPECT_LE(kept, 3u << 20);
  EXPECT_EQ(ReadFile(data() / "big.pack.partial"), big.substr(0, kept));
  EXPECT_TRUE(fs::exists(data() / "big.pack.partial.tag"));
  EXPECT_FALSE(fs::exists(data() / "big.pack"));
  World::Current().Run(5);
  EXPECT_EQ(PartialBytes("big.pack"), kept) << "nothing writes to it any more";

  Reply whole;
  whole.body = big;
  whole.headers = etag;
  whole.honourRanges = true;
  server_.Answer("/packs/big.pack", whole);
  server_.Answer("/packs/extra.pack", 200, Pack("extra.pack"));
  ASSERT_TRUE(Retry()) << log_->All();
  ASSERT_TRUE(InGame()) << ErrorText() << "\n" << log_->All();
  auto asked = server_.RequestsTo("/packs/big.pack");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.back().Header("Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_TRUE(log_->Contains("[AssetUpdate] resumed big.pack at " + std::to_string(kept))) << log_->All();
  EXPECT_TRUE(ReadFile(data() / "big.pack") == big);
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/big")) << log_->All();
  EXPECT_TRUE(AssetBundleLoader::Instance().Load("app/extra")) << log_->All();
}

}  // namespace
