#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/HomeLock.h"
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
    dir_.Write("content/Assets/App/Base/base.txt", "base text");
    dir_.Write("content/Assets/App/Extra/news.txt", "fresh news");
    dir_.Write("content/pack.json", R"({
      "platform": "Android", "version": "1.0.1", "shippedVersion": "1.0.0",
      "downloadRoot": ")" + root + R"(packs/", "updateURL": ")" +
                                        root + R"(update.txt",
      "bundles": ["App/Base", "App/Extra"],
      "packs": [
        {"file": "base.pack", "ver": "1.0.0", "bundles": ["app/base"]},
        {"file": "extra.pack", "ver": "1.0.1", "shipped": false, "bundles": ["app/extra"]}
      ]})");
    Vestan::Pack::PackOptions options;
    options.contentDir = dir_ / "content";
    options.outputDir = dir_ / "out";
    options.seed = 9;
    Vestan::Pack::Packer(options).Run();
    fs::copy(dir_ / "out/shipped", dir_ / "shipped", fs::copy_options::recursive);
    WriteFile(dir_ / "shipped/scenes/Start.json", kStartScene);
    WriteFile(dir_ / "shipped/scenes/Game.json", R"({"objects": [{"name": "GameRoot"}]})");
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
  fs::create_directories(dir_ / "www/packs");
  for (const auto& entry : fs::directory_iterator(dir_ / "out/remote")) {
    fs::copy_file(entry.path(),
                  dir_ / "www" / (entry.path().filename() == "update.txt" ? "" : "packs") / entry.path().filename());
  }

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
