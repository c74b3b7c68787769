#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Texture2D.h"
#include "engine/platform/HomeLock.h"
#include "shell/core/AssetCollection.h"
#include "shell/core/ShellRegistration.h"
#include "shell/manifest/UpdateData.h"
#include "shell/support/InstalledFiles.h"
#include "shell/utils/JsonMapper.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/pack/Packer.h"

// The app as a player's device runs it: `vestan run` from the shipped folder's Start scene,
// content packed by the packer and served by nginx from its own configuration on loopback.

namespace {

using Testing::ReadFile;
using Testing::RunProgram;
using Testing::WriteFile;

namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The app's first scene: the update flow on a canvas, its retry button in the middle of the
// screen, and the game scene it hands over to.
const char* kStartScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Update", "transform": {"type": "UIRect"},
   "components": [{"type": "Canvas"}, {"type": "AutoUpdate", "fields": {
     "waitPanel": {"ref": "wait"}, "loadingPanel": {"ref": "loading"}, "loadingLabel": {"ref": "label"},
     "loadingBar": {"ref": "bar"}, "errPanel": {"ref": "err"}, "errLabel": {"ref": "errText"},
     "nextScene": "Game"}}],
   "children": [
     {"name": "Wait", "id": "wait", "transform": {"type": "UIRect"}},
     {"name": "Loading", "id": "loading", "active": false, "transform": {"type": "UIRect"}, "children": [
       {"name": "Label", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "label"}]},
       {"name": "Bar", "transform": {"type": "UIRect"}, "components": [{"type": "Slider", "id": "bar"}]}]},
     {"name": "Err", "id": "err", "active": false,
      "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, "children": [
       {"name": "Text", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "errText"}]},
       {"name": "Retry", "transform": {"type": "UIRect", "sizeDelta": [400, 160]},
        "components": [{"type": "Image"}, {"type": "Button"}]}]}]}]})";

class UpdateRoadHostTest : public testing::Test {
 public:
  // Packs base.pack (shipped) and extra.pack (the update) for an update server at `root`.
  void PackFor(const std::string& root) {
    WriteContent(root, "1.0.1");
    Pack("out");
    fs::copy(dir_ / "out/shipped", dir_ / "shipped", fs::copy_options::recursive);
    WriteFile(dir_ / "shipped/scenes/Start.json", kStartScene);
    // The game shows the content's picture over the whole screen.
    WriteFile(dir_ / "shipped/scenes/Game.json", R"({"objects": [{"name": "GameRoot",
      "transform": {"type": "UIRect"}, "components": [{"type": "Canvas"}],
      "children": [{"name": "Tile", "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}, "components": [{"type": "RawImage",
          "fields": {"texture": {"asset": "Assets/App/Arts/tile.png"}}}]}]}]})");
  }

  // The content: a text and a 2x2 picture in base.pack, the news in extra.pack.
  void WriteContent(const std::string& root, const std::string& version, const std::string& news = "fresh news",
                    uint8_t tileRed = 255) {
    dir_.Write("content/Assets/App/Base/base.txt", "base text");
    Engine::Texture2D tile(2, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) tile.SetPixel(x, y, Engine::Color(tileRed / 255.0f, 0.5f, 0.25f, 1));
    auto png = tile.EncodeToPNG();
    dir_.Write("content/Assets/App/Arts/tile.png", std::string(png.begin(), png.end()));
    dir_.Write("content/Assets/App/Extra/news.txt", news);
    dir_.Write("content/pack.json", R"({
      "platform": "Android", "version": ")" +
                                        version + R"(", "shippedVersion": "1.0.0",
      "downloadRoot": ")" + root + R"(packs/", "updateURL": ")" +
                                        root + R"(update.txt",
      "bundles": ["App/Base", "App/Arts", "App/Extra"],
      "packs": [
        {"file": "base.pack", "ver": "1.0.0", "bundles": ["app/base", "app/arts"]},
        {"file": "extra.pack", "ver": "1.0.1", "shipped": false, "bundles": ["app/extra"]}
      ]})");
  }

  Vestan::Pack::PackSummary Pack(const std::string& out, const std::string& previous = "") {
    Vestan::Pack::PackOptions options;
    options.contentDir = dir_ / "content";
    options.outputDir = dir_ / out;
    if (!previous.empty()) options.previousDir = dir_ / previous / "remote";
    options.seed = 9;
    return Vestan::Pack::Packer(options).Run();
  }

  // Puts a release's remote folder on the server: update.txt at the top, the packs below packs/.
  void Serve(const std::string& out) {
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / out / "remote")) {
      if (!entry.is_regular_file()) continue;
      fs::path rel = fs::relative(entry.path(), dir_ / out / "remote");
      fs::path target = dir_ / "www" / (rel == "update.txt" ? rel : "packs" / rel);
      fs::create_directories(target.parent_path());
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }

  // One start of the app, paced like a device, until the game scene shows (at most a minute of
  // frame time, far more than a loaded machine needs); returns its log.
  std::string Start(const std::vector<std::string>& extra = {}) {
    constexpr int kSeconds = 60, kFramesPerSecond = 60;
    const std::string fps = std::to_string(kFramesPerSecond), seconds = std::to_string(kSeconds);
    std::vector<std::string> args = {VESTAN_BINARY,   "run",
                                     "--shipped",     (dir_ / "shipped").string(),
                                     "--home",        (dir_ / "home").string(),
                                     "--fps",         fps,
                                     "--seconds",     seconds,
                                     "--until-scene", "Game",
                                     "--realtime"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::path output = dir_ / ("run" + std::to_string(++runs_) + ".log");
    int status = RunProgram(args, output);
    std::string log = ReadFile(output);
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("Ran " + std::to_string(kSeconds * kFramesPerSecond) + " frames"), std::string::npos)
        << "the game scene never showed\n"
        << log;
    return log;
  }

  std::set<std::string> DataFiles() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "home/data")) {
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir_ / "home/data").string());
    }
    return files;
  }

  Testing::TempDir dir_;
  int runs_ = 0;
};

const std::set<std::string> kHealthy = {"base.pack", "base.pack.des", "extra.pack", "extra.pack.des", "update.txt"};

// The road twice against nginx: the first start installs the shipped pack, downloads the update
// and mounts both; the second mounts the update content again and downloads nothing.
TEST_F(UpdateRoadHostTest, TwoStartsAgainstNginxDownloadOnceAndMountTheUpdateBothTimes) {
  Testing::NginxServer nginx(dir_ / "nginx", dir_ / "www");
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  PackFor(nginx.Url("/"));
  Serve("out");

  std::string first = Start();
  EXPECT_EQ(DataFiles(), kHealthy) << first;
  // The mount list names each pack on a line of its own.
  const std::string extraMounted = "\n" + (dir_ / "home/data/extra.pack").string() + "\n";
  EXPECT_EQ(Count(first, extraMounted), 1) << first;
  EXPECT_EQ(Count(first, "[AssetUpdate] download complete: extra.pack"), 1) << first;

  std::string second = Start();
  EXPECT_EQ(DataFiles(), kHealthy) << second;
  EXPECT_EQ(Count(second, extraMounted), 1) << second;
  EXPECT_EQ(Count(second, "[AssetUpdate] download:"), 0) << second;

  std::string access = nginx.AccessLog();
  EXPECT_EQ(Count(access, "GET /update.txt "), 2) << access;
  EXPECT_EQ(Count(access, "GET /packs/extra.pack "), 1) << access;
  EXPECT_EQ(Count(access, "GET /packs/extra.pack.des "), 1) << access;
}

// A device with a damaged disk: after a good update one byte of the downloaded pack flips. The
// next start finds it against the manifest's digest, says so, and fetches the pack once more
// like any download; the start after that has nothing to mend.
TEST_F(UpdateRoadHostTest, ADamagedPackIsFoundAndFetchedAgainOnTheNextStart) {
  Testing::NginxServer nginx(dir_ / "nginx", dir_ / "www");
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  PackFor(nginx.Url("/"));
  Serve("out");
  const std::string good = ReadFile(dir_ / "out/remote/extra.pack");
  struct Case {
    const char* where;
    long offset;     // from the start, or from the end when negative
    bool keepStamp;  // the disk changed the byte behind the file system's back
  };
  // Byte 40 lies in the table of the manifest bundle, the pack's first: the mount opens it.
  for (const Case& c : {Case{"in a bundle's payload", -1, false}, Case{"byte 0 of the pack", 0, false},
                        Case{"in the manifest bundle, the file's stamp unchanged", 16 + 40, true}}) {
    SCOPED_TRACE(c.where);
    fs::remove_all(dir_ / "home");
    Start();
    ASSERT_EQ(ReadFile(dir_ / "home/data/extra.pack"), good);
    {
      std::fstream pack(dir_ / "home/data/extra.pack", std::ios::in | std::ios::out | std::ios::binary);
      pack.seekg(c.offset, c.offset < 0 ? std::ios::end : std::ios::beg);
      char byte = static_cast<char>(pack.peek() ^ 0x01);
      pack.seekp(c.offset, c.offset < 0 ? std::ios::end : std::ios::beg);
      pack.put(byte);
    }
    if (c.keepStamp) {
      // As if the file had not changed since it was verified: the record takes its new stamp.
      auto prefs = nlohmann::json::parse(ReadFile(dir_ / "home/prefs.json"));
      auto& entry = prefs[Vestan::Support::InstalledFiles::kPreferenceKey];
      auto files = nlohmann::json::parse(entry.get<std::string>());
      auto stamp = *Vestan::Support::InstalledFiles::StampOf((dir_ / "home/data/extra.pack").string());
      files["extra.pack"]["modified"] = stamp.modified;
      files["extra.pack"]["changed"] = stamp.changed;
      files["extra.pack"]["verifiedAt"] = stamp.changed + 10'000'000'000;
      entry = files.dump();
      WriteFile(dir_ / "home/prefs.json", prefs.dump());
    }
    const int fetched = Count(nginx.AccessLog(), "GET /packs/extra.pack ");

    std::string healing = Start();
    // Unchanged in the file system's eyes, the pack is taken as verified until its bundle opens.
    EXPECT_EQ(Count(healing, "/extra.pack -> bundle Android is damaged: its bytes have the sha256 "),
              c.keepStamp ? 1 : 0)
        << healing;
    EXPECT_EQ(Count(healing, "[AssetUpdate] extra.pack is damaged: its sha256 is "), 1) << healing;
    EXPECT_EQ(Count(healing, "[AssetUpdate] download complete: extra.pack"), 1) << healing;
    EXPECT_EQ(Count(healing, "\n" + (dir_ / "home/data/extra.pack").string() + "\n"), c.keepStamp ? 2 : 1) << healing;
    EXPECT_EQ(ReadFile(dir_ / "home/data/extra.pack"), good);
    EXPECT_EQ(DataFiles(), kHealthy);
    EXPECT_EQ(Count(nginx.AccessLog(), "GET /packs/extra.pack "), fetched + 1);

    std::string after = Start();
    EXPECT_EQ(Count(after, "is damaged"), 0) << after;
    EXPECT_EQ(Count(after, "[AssetUpdate] download:"), 0) << after;
  }
}

// A pack republished under its name and version with new bytes (a fixed 1.0.1): a device that has
// the old one sees the manifest's digest differ from the one it installed and fetches it again.
TEST_F(UpdateRoadHostTest, APackRepublishedUnderItsNameIsFetchedAgain) {
  Testing::NginxServer nginx(dir_ / "nginx", dir_ / "www");
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  PackFor(nginx.Url("/"));
  Serve("out");
  Start();
  WriteContent(nginx.Url("/"), "1.0.1", "fixed news");
  Pack("fixed");
  Serve("fixed");

  std::string log = Start();
  EXPECT_EQ(Count(log, "[AssetUpdate] extra.pack is out of date: it was installed with the sha256 "), 1) << log;
  EXPECT_EQ(Count(log, "[AssetUpdate] download complete: extra.pack"), 1) << log;
  EXPECT_EQ(ReadFile(dir_ / "home/data/extra.pack"), ReadFile(dir_ / "fixed/remote/extra.pack"));
  EXPECT_EQ(DataFiles(), kHealthy);
  EXPECT_EQ(Count(nginx.AccessLog(), "GET /packs/extra.pack "), 2);
}

// An update build: one picture changes, the packer (given the release the device has) puts only
// its bundle into 1.0.2's update pack, the device downloads that pack alone, and the content the
// game mounts serves the new picture.
TEST_F(UpdateRoadHostTest, AnUpdateBuildOfOneChangedPictureDownloadsOnlyItsBundle) {
  Testing::NginxServer nginx(dir_ / "nginx", dir_ / "www");
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  PackFor(nginx.Url("/"));
  Serve("out");
  const fs::path before = dir_ / "before-update.png";
  Start({"--screenshot", before.string()});
  {
    Engine::Texture2D screen(2, 2);
    const std::string png = ReadFile(before);
    ASSERT_TRUE(screen.LoadImage(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size())));
    EXPECT_NEAR(screen.GetPixel(screen.width() / 2, screen.height() / 2).r, 1.0f, 0.02f);
  }
  WriteContent(nginx.Url("/"), "1.0.2", "fresh news", 0);
  auto summary = Pack("next", "out");
  EXPECT_EQ(summary.changedBundles, std::vector<std::string>{"app/arts"});
  Serve("next");

  const fs::path shot = dir_ / "after-update.png";
  std::string log = Start({"--screenshot", shot.string()});
  EXPECT_EQ(Count(log, "[AssetUpdate] download complete: updates/1.0.2/update.pack"), 1) << log;
  // On screen: the new picture (no red) where the first release's was red.
  Engine::Texture2D screen(2, 2);
  const std::string png = ReadFile(shot);
  ASSERT_TRUE(screen.LoadImage(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()))) << log;
  const Engine::Color middle = screen.GetPixel(screen.width() / 2, screen.height() / 2);
  EXPECT_NEAR(middle.r, 0.0f, 0.02f) << log;
  EXPECT_NEAR(middle.g, 0.5f, 0.02f) << log;
  std::string access = nginx.AccessLog();
  EXPECT_EQ(Count(access, "GET /packs/updates/1.0.2/update.pack "), 1) << access;
  EXPECT_EQ(Count(access, "GET /packs/extra.pack "), 1) << access;
  EXPECT_EQ(Count(access, "GET /packs/base.pack"), 0) << access;

  // What the game mounts: the installed manifest's packs, in order.
  Vestan::RegisterJsonTypes();
  Vestan::Utils::JsonMapper::Install();
  auto installed = App::UpdateData::Parse(ReadFile(dir_ / "home/data/update.txt"));
  std::vector<std::string> mounted;
  for (const auto& item : *installed.list) mounted.push_back((dir_ / "home/data" / *item.file).string());
  Vestan::Core::AssetCollection store;
  store.Startup(mounted);
  auto arts = store.Load("app/arts");
  ASSERT_TRUE(arts);
  EXPECT_EQ(arts->FilePath(), dir_ / "home/data/updates/1.0.2/update.pack");
  auto tile = arts->LoadAsset<Engine::Texture2D>("assets/app/arts/tile.png");
  ASSERT_TRUE(tile);
  EXPECT_NEAR(tile->GetPixel(0, 0).r, 0.0f, 0.01f);
  EXPECT_NEAR(tile->GetPixel(0, 0).g, 0.5f, 0.01f);
  arts->Unload(true);
}

// A start whose update server first fails: the error panel shows, and `--tap` presses its retry
// control headless, which then completes the road.
TEST_F(UpdateRoadHostTest, ATapOnTheCommandLinePressesRetry) {
  Testing::LoopbackHttpServer server;
  server.Start();
  PackFor(server.Url("/"));
  Testing::LoopbackHttpServer::Reply busy;
  busy.status = 503;
  Testing::LoopbackHttpServer::Reply good;
  good.body = ReadFile(dir_ / "out/remote/update.txt");
  server.Answer("/update.txt", std::vector<Testing::LoopbackHttpServer::Reply>{busy, good});
  for (const char* file : {"extra.pack", "extra.pack.des"}) {
    server.Answer(std::string("/packs/") + file, 200, ReadFile(dir_ / "out/remote" / file));
  }

  std::string log = Start({"--tap", "Update/Err/Retry@0.7"});
  EXPECT_NE(log.find("--tap Update/Err/Retry@0.7: tapping at 360.0, 640.0"), std::string::npos) << log;
  EXPECT_EQ(server.RequestsTo("/update.txt").size(), 2u) << log;
  EXPECT_EQ(DataFiles(), kHealthy) << log;
  EXPECT_NE(log.find("[AssetUpdate] download complete: extra.pack"), std::string::npos) << log;
}

TEST_F(UpdateRoadHostTest, ABadTapIsRefusedWithItsReason) {
  fs::path output = dir_ / "bad.log";
  int status = RunProgram({VESTAN_BINARY, "run", "--shipped", dir_.path().string(), "--home", (dir_ / "home").string(),
                           "--tap", "Retry@soon"},
                          output);
  EXPECT_EQ(status, 2);
  EXPECT_NE(ReadFile(output).find("\"Retry@soon\": the time must be a number of seconds"), std::string::npos)
      << ReadFile(output);
}

// A second start on a home in use waits for it, then gives up with a message naming the home;
// once the first lets go the next start goes through.
TEST_F(UpdateRoadHostTest, AStartOnAHomeInUseIsRefusedUntilItIsLetGo) {
  PackFor("http://127.0.0.1:9/");
  const fs::path output = dir_ / "refused.log";
  const std::vector<std::string> args = {
      VESTAN_BINARY, "run",      "--shipped", (dir_ / "shipped").string(), "--home", (dir_ / "home").string(),
      "--no-update", "--frames", "2"};
  {
    Engine::HomeLock first = Engine::HomeLock::Acquire(dir_ / "home", 0);
    std::vector<std::string> refused = args;
    refused.insert(refused.end(), {"--home-wait", "0"});
    EXPECT_EQ(RunProgram(refused, output), 1) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find("Cannot start: the app home " + (dir_ / "home").string() + " is in use"),
              std::string::npos)
        << ReadFile(output);
    EXPECT_FALSE(fs::exists(dir_ / "home/data")) << "the refused start made nothing in the home";
  }
  EXPECT_EQ(RunProgram(args, output), 0) << ReadFile(output);
  EXPECT_TRUE(fs::is_directory(dir_ / "home/data"));
  EXPECT_NE(ReadFile(output).find("Loaded scene 'Game'"), std::string::npos) << ReadFile(output);
}

}  // namespace
