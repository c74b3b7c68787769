/*
 * Runs AssetUpdate against an HTTP server on the loopback interface and checks which files it
 * saves, when it tries again and what it reports. One download is a pair: the description file at
 * the address plus ".des" comes first, then the pack, and both draw on one budget of three failed
 * attempts. A subclass collects the outcomes from the virtual handlers OnDownloaded and OnFail.
 * Some refusals are reported inside the call; otherwise the tests step World until the outcome
 * arrives. Paths points into a temporary folder, so saved files can be compared with the served
 * bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/support/AssetUpdate.h"
#include "shell/utils/HashUtil.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::World;
using Reply = Testing::LoopbackHttpServer::Reply;
using Vestan::Support::AssetUpdate;

// Notes each outcome instead of acting on it.
class RecordingUpdate : public AssetUpdate {
 public:
  static constexpr std::string_view TypeName = "RecordingUpdate";
  std::vector<std::string> downloaded;
  std::vector<std::string> failed;
  int outcomes() const { return static_cast<int>(downloaded.size() + failed.size()); }
  // Outcomes that arrived on another thread than the one that made the component.
  int offMainThread = 0;

 protected:
  void OnDownloaded(const std::string& filename) override {
    AssetUpdate::OnDownloaded(filename);
    offMainThread += std::this_thread::get_id() != main_;
    downloaded.push_back(filename);
  }
  void OnFail(const std::string& msg) override {
    AssetUpdate::OnFail(msg);
    offMainThread += std::this_thread::get_id() != main_;
    failed.push_back(msg);
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
};

// Gives the same bytes for the same arguments, while different seeds give different contents, so
// packs swapped between downloads would not compare equal. The cast keeps the low eight bits, and
// the pattern repeats after 256 bytes.
std::string Bytes(size_t n, char seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed + i * 31);
  return out;
}

// A description file of n bytes (3 or more): a one-byte key and a text that begins with "{".
std::string Des(size_t n) {
  // The encoding adds two bytes to the text with this key: Des(100) encodes "{" and 97 spaces, 98
  // characters, into 100 bytes. Below 3, n - 3 would wrap round to a huge unsigned count.
  uint8_t key[] = {0x5a};
  auto bytes = Vestan::Core::DescriptionFileCodec().Encode(key, "{" + std::string(n - 3, ' '));
  return std::string(bytes.begin(), bytes.end());
}
const std::string kDes = Des(3);

// A file that does not exist reads as an empty string, so it fails a comparison with real contents
// instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AssetUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "shipped");
    Engine::Paths::SetShippedFolder(dir_ / "shipped");
    Engine::Paths::SetHome(dir_ / "home");
    server_.Start();
    update_ = Engine::SceneObject::Create("Update")->AddComponent<RecordingUpdate>();
  }

  fs::path data() const { return Engine::Paths::dataFolder(); }

  // Runs frames until the pair has its outcome (or ten seconds passed).
  void RunToOutcome() {
    // The limit is real time, since the transfer goes through real sockets and frames alone do not
    // measure it; the short sleep leaves the server time to answer. Outcomes of an earlier
    // download must be cleared first, or the loop ends at once without waiting.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (update_->outcomes() == 0 && std::chrono::steady_clock::now() < deadline) {
      World::Current().Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Nothing more may follow the one outcome.
    World::Current().Run(5);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(update_->outcomes(), 1) << log_->All();
  }

  void ServePair(const std::string& path, const std::string& des, const std::string& pack) {
    server_.Answer(path + ".des", 200, des);
    server_.Answer(path, 200, pack);
  }

  // Declared first and so destroyed last, after the server and the log capture.
  Testing::TempDir dir_;
  Engine::ScopedLogCapture log_;
  Testing::LoopbackHttpServer server_;
  RecordingUpdate* update_ = nullptr;
};

TEST_F(AssetUpdateTest, SavesBothFilesOfAPairInsideTheDataFolder) {
  std::string des = Des(100), pack = Bytes(5000, 'p');
  ServePair("/files/sub/a.pack", des, pack);
  std::string url = server_.Url("/files/sub/a.pack");
  update_->DownloadAndSave(
      url, "sub/a.pack", 5000,
      Vestan::Utils::HashUtil::MD5Hash(std::span(reinterpret_cast<const uint8_t*>(pack.data()), pack.size())),
      AssetUpdate::Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(pack.data()), pack.size())));
  RunToOutcome();

  EXPECT_EQ(update_->downloaded, std::vector<std::string>{"sub/a.pack"});
  EXPECT_EQ(ReadFile(data() / "sub/a.pack"), pack);
  EXPECT_EQ(ReadFile(data() / "sub/a.pack.des"), des);
  EXPECT_EQ(update_->DownloadSize(), 5100);
  EXPECT_EQ(update_->current, nullptr);
  EXPECT_EQ(*update_->savePath, data().string());
  std::string packPath = (data() / "sub/a.pack").string();
  for (const std::string& line :
       {"[AssetUpdate] " + url + " -> " + data().string(), "[AssetUpdate] download:" + url + ".des",
        "[AssetUpdate] download:" + url, "[AssetUpdate] save:" + packPath + " size:5000",
        "[AssetUpdate] save:" + packPath + ".des size:100",
        std::string("[AssetUpdate] download complete: sub/a.pack")}) {
    EXPECT_TRUE(log_->Contains(line)) << line << "\n" << log_->All();
  }
  // Saved atomically: no temporary file stays beside the pack.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(data() / "sub")) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST_F(AssetUpdateTest, PairsInFlightTogetherCountTheirOwnAttemptsAndReportOnTheMainThread) {
  // a and b fail twice each: one counter for both would end them at the third failure.
  const std::string des = Des(10);
  std::map<std::string, std::string> packs = {
      {"a", Bytes(3000, 'a')}, {"b", Bytes(4000, 'b')}, {"c", Bytes(5000, 'c')}};
  Reply refused;
  refused.status = 500;
  // Replies in a list are given out one per request, so a and b succeed at their third try while c
  // arrives at its first.
  for (const auto& [name, pack] : packs) {
    const std::string path = "/files/" + name + ".pack";
    server_.Answer(path + ".des", 200, des);
    Reply good;
    good.body = pack;
    if (name == "c") {
      server_.Answer(path, good);
    } else {
      server_.Answer(path, std::vector<Reply>{refused, refused, good});
    }
  }
  // Raised before the first call so that the three pairs start together; the check of the number
  // in flight runs before any frame.
  update_->maxConcurrentDownloads = 3;
  for (const auto& [name, pack] : packs) {
    update_->DownloadAndSave(server_.Url("/files/" + name + ".pack"), name + ".pack", static_cast<int32_t>(pack.size()),
                             std::nullopt);
  }
  EXPECT_EQ(update_->DownloadsInFlight(), 3u);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // RunToOutcome cannot serve here: it stops at the first outcome and insists on exactly one.
  while (update_->outcomes() < 3 && std::chrono::steady_clock::now() < deadline) {
    World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  World::Current().Run(5);
  std::sort(update_->downloaded.begin(), update_->downloaded.end());
  EXPECT_EQ(update_->downloaded, (std::vector<std::string>{"a.pack", "b.pack", "c.pack"})) << log_->All();
  EXPECT_TRUE(update_->failed.empty()) << log_->All();
  EXPECT_EQ(update_->offMainThread, 0);
  // The progress is the sum of every pair since they began.
  EXPECT_EQ(update_->DownloadSize(), 3 * 10 + 3000 + 4000 + 5000);
  for (const auto& [name, pack] : packs) EXPECT_EQ(ReadFile(data() / (name + ".pack")), pack);
}

TEST_F(AssetUpdateTest, ABlankAddressFailsAsUrlEmptyWithoutARequest) {
  // No address, an empty one and one of white space only are treated alike. The failure is
  // reported inside the call, so no frame is run.
  for (const std::optional<std::string>& url :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t")}) {
    update_->failed.clear();
    update_->DownloadAndSave(url, "a.pack", 0, std::nullopt);
    EXPECT_EQ(update_->failed, std::vector<std::string>{"UrlEmpty"});
  }
  EXPECT_TRUE(log_->Contains("[AssetUpdate] UrlEmpty"));
  EXPECT_TRUE(server_.Requests().empty());
}

// Every failed check of the pack file makes it try again; the third failed attempt of the pair
// ends it, and nothing is kept under the pack's name.
TEST_F(AssetUpdateTest, AFailedCheckIsRetriedUntilThePairsAttemptsAreUsed) {
  const std::string pack = Bytes(3000, 'q');
  auto span = std::span(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
  const std::string md5 = Vestan::Utils::HashUtil::MD5Hash(span);
  std::string upperMd5 = md5;
  for (auto& c : upperMd5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string sha = AssetUpdate::Sha256Hex(span);
  std::string wrongSha = sha;
  // Swaps the first digit for another hex digit, so the text keeps its length and form and only
  // the value is wrong.
  wrongSha[0] = wrongSha[0] == '0' ? '1' : '0';

  struct Case {
    std::string name;
    Reply reply;
    int32_t size;
    std::optional<std::string> sign;
    std::optional<std::string> sha256;
    std::string warning;
  };
  Reply good;
  good.body = pack;
  Reply notFound;
  notFound.status = 404;
  notFound.body = "gone";
  Reply truncated = good;
  truncated.truncateAt = 1000;
  Reply dropped;
  dropped.drop = true;
  // Each case with a wrong size or hash passes the checks before the one it aims at: the sha256
  // case carries the right size and MD5. A size of 0 means no length check, as the upper-case case
  // shows by reaching the sign check with 3000 bytes. The hex text of the MD5 is compared with
  // regard to case.
  const std::vector<Case> cases = {
      {"length", good, 2999, std::nullopt, std::nullopt, "[AssetUpdate] size error 3000/2999"},
      {"md5", good, 3000, md5.substr(1) + "0", std::nullopt, "[AssetUpdate] sign error"},
      {"upper-case-md5", good, 0, upperMd5, std::nullopt, "[AssetUpdate] sign error"},
      {"sha256", good, 3000, md5, wrongSha, "[AssetUpdate] sha256 error c.pack"},
      {"status", notFound, 0, std::nullopt, std::nullopt, "[AssetUpdate] error:HTTP/1.1 404 Not Found"},
      {"cut-short", truncated, 0, std::nullopt, std::nullopt, "[AssetUpdate] error:"},
      {"dropped", dropped, 0, std::nullopt, std::nullopt, "[AssetUpdate] error:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A path of its own lets the request counts of a case start at zero, and the log is cleared so
    // that a warning of the case before cannot satisfy this one.
    const std::string path = "/" + c.name + "/c.pack";
    server_.Answer(path + ".des", 200, kDes);
    server_.Answer(path, c.reply);
    update_->failed.clear();
    log_->entries.clear();
    update_->DownloadAndSave(server_.Url(path), "c.pack", c.size, c.sign, c.sha256);
    RunToOutcome();
    EXPECT_EQ(update_->failed, std::vector<std::string>{"DownloadFail"});
    // A description file that arrived is kept, so a failing pack does not make it load again.
    EXPECT_EQ(server_.RequestsTo(path + ".des").size(), 1u);
    // curl tries a dropped kept-alive connection once more by itself before it gives up.
    if (c.reply.drop) {
      EXPECT_GE(server_.RequestsTo(path).size(), 3u);
    } else {
      EXPECT_EQ(server_.RequestsTo(path).size(), 3u);
    }
    EXPECT_EQ(update_->failCount, 3);
    EXPECT_TRUE(log_->Contains(Engine::LogLevel::Warning, c.warning)) << log_->All();
    EXPECT_TRUE(log_->Contains("[AssetUpdate] DownloadFail"));
    EXPECT_FALSE(fs::exists(data() / "c.pack"));
    // The description file that arrived stays; nothing else is left behind.
    EXPECT_EQ(ReadFile(data() / "c.pack.des"), kDes);
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);
    // The cases share one target name; removing the file makes sure the next case finds the one it
    // downloaded itself.
    fs::remove(data() / "c.pack.des");
  }
}

TEST_F(AssetUpdateTest, AttemptsAreCountedAcrossBothFilesOfThePair) {
  Reply bad;
  bad.status = 500;
  Reply des;
  des.body = kDes;
  Reply pack;
  pack.body = Bytes(64, 'x');

  // Two failures of the description file leave the pack file one attempt.
  server_.Answer("/one/a.pack.des", std::vector<Reply>{bad, bad, des});
  // Two failures of the .des and one of the pack use up the three attempts, so the good second
  // reply is never asked for.
  server_.Answer("/one/a.pack", std::vector<Reply>{bad, pack});
  update_->DownloadAndSave(server_.Url("/one/a.pack"), "a.pack", 64, std::nullopt);
  RunToOutcome();
  EXPECT_EQ(update_->failed, std::vector<std::string>{"DownloadFail"});
  EXPECT_EQ(server_.RequestsTo("/one/a.pack").size(), 1u);

  // A description file that arrives at once lets the pack file fail twice and still arrive.
  update_->failed.clear();
  server_.Answer("/two/b.pack.des", std::vector<Reply>{des});
  server_.Answer("/two/b.pack", std::vector<Reply>{bad, bad, pack});
  update_->DownloadAndSave(server_.Url("/two/b.pack"), "b.pack", 64, std::nullopt);
  RunToOutcome();
  EXPECT_EQ(update_->downloaded, std::vector<std::string>{"b.pack"});
  EXPECT_EQ(update_->failCount, 2);
  EXPECT_EQ(ReadFile(data() / "b.pack"), pack.body);
}

TEST_F(AssetUpdateTest, TargetsOutsideTheDataFolderAreRefusedWithoutARequest) {
  fs::path outside = dir_ / "home";
  // The names climb out with "..", climb out after first entering a folder, give an absolute path,
  // resolve to the data folder itself, or are empty or absent. An absolute path needs its own
  // refusal because std::filesystem drops the left side when one is appended.
  for (const std::optional<std::string>& name :
       {std::optional<std::string>("../escape.pack"), std::optional<std::string>("a/../../escape.pack"),
        std::optional<std::string>((outside / "escape.pack").string()), std::optional<std::string>("a/.."),
        std::optional<std::string>(""), std::optional<std::string>()}) {
    SCOPED_TRACE(name.value_or("(absent)"));
    update_->failed.clear();
    log_->entries.clear();
    update_->DownloadAndSave(server_.Url("/x.pack"), name, 0, std::nullopt);
    RunToOutcome();
    EXPECT_EQ(update_->failed, std::vector<std::string>{"DownloadFail"});
    EXPECT_TRUE(log_->Contains(Engine::LogLevel::Warning, "[AssetUpdate] refused the file name")) << log_->All();
  }
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(fs::exists(outside / "escape.pack"));
  EXPECT_FALSE(fs::exists(outside / "escape.pack.des"));
  EXPECT_FALSE(fs::exists(dir_ / "escape.pack.des"));

  // The rule looks at where the path ends up, not at the characters: the first becomes a/c.pack,
  // and the second is a plain file name that happens to begin with two dots.
  EXPECT_TRUE(AssetUpdate::IsInsideFolder("a/./b/../c.pack"));
  EXPECT_TRUE(AssetUpdate::IsInsideFolder("..a.pack"));
}

TEST_F(AssetUpdateTest, APackThatCannotBeWrittenFailsTheAttempt) {
  // A file stands where the pack's folder should be.
  std::ofstream(data() / "blocked") << "file";
  ServePair("/blocked/a.pack", kDes, "pack");
  update_->DownloadAndSave(server_.Url("/blocked/a.pack"), "blocked/a.pack", 0, std::nullopt);
  RunToOutcome();
  EXPECT_EQ(update_->failed, std::vector<std::string>{"DownloadFail"});
  EXPECT_TRUE(
      log_->Contains(Engine::LogLevel::Warning, "[AssetUpdate] error:cannot write " + (data() / "blocked").string()))
      << log_->All();
  // Bytes that arrived but could not be saved do not count as progress.
  EXPECT_EQ(update_->DownloadSize(), 0);
}

TEST_F(AssetUpdateTest, SizeAndSpeedCountTheRequestInFlight) {
  const std::string pack = Bytes(200000, 'z');
  server_.Answer("/slow/a.pack.des", 200, Des(300));
  Reply paused;
  paused.body = pack;
  // The server stops after 50000 bytes and waits for Release, which makes the progress in
  // mid-transfer a fixed number.
  paused.pauseAt = 50000;
  paused.holdUntilReleased = true;
  server_.Answer("/slow/a.pack", paused);
  update_->DownloadAndSave(server_.Url("/slow/a.pack"), "a.pack", 200000, std::nullopt);

  // Wait until the pack's first part has arrived and the transfer pauses.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The description file of this pair has only 300 bytes, so a current request that reaches 50000
  // must be the pack.
  while (!(update_->current && update_->current->GetDownloadedBytes() >= 50000) &&
         std::chrono::steady_clock::now() < deadline) {
    World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(update_->current) << log_->All();
  EXPECT_EQ(update_->DownloadSize(), 300 + 50000);
  World::Current().Step();
  int32_t first = update_->DownloadSpeed();
  EXPECT_GT(first, 0);
  // A second sample averages with the first (the bytes stay, the time grows).
  World::Current().Step();
  // A new sample s is smaller than the first speed f, and (f + s) / 2 lies between f / 2 and f.
  // With f = 1000 and s = 800 the result is 900.
  int32_t second = update_->DownloadSpeed();
  EXPECT_LT(second, first);
  EXPECT_GT(second, first / 2);

  // Without this the held reply would keep RunToOutcome waiting until its deadline.
  server_.Release();
  RunToOutcome();
  EXPECT_EQ(update_->downloaded, std::vector<std::string>{"a.pack"});
  EXPECT_EQ(update_->DownloadSize(), 200300);
  // Between requests the last speed stays.
  EXPECT_EQ(update_->DownloadSpeed(), update_->downloadSpeed);
}

// What goes wrong inside a step (here the handler of the saved pair) still ends the pair in
// OnFail with its text, never in a silent stop.
class ThrowingUpdate : public RecordingUpdate {
 public:
  static constexpr std::string_view TypeName = "ThrowingUpdate";

 protected:
  // Replaces the recording version too, so nothing enters `downloaded` and the only outcome
  // counted is the OnFail that follows.
  void OnDownloaded(const std::string&) override { throw std::runtime_error("no room for the next pair"); }
};

TEST_F(AssetUpdateTest, AnErrorLeavingAStepEndsInOnFailWithItsText) {
  update_ = Engine::SceneObject::Create("Throwing")->AddComponent<ThrowingUpdate>();
  ServePair("/t/a.pack", kDes, "pack");
  update_->DownloadAndSave(server_.Url("/t/a.pack"), "a.pack", 4, std::nullopt);
  RunToOutcome();
  // The text is that of the exception, not the DownloadFail used when attempts run out.
  EXPECT_EQ(update_->failed, std::vector<std::string>{"no room for the next pair"});
  EXPECT_EQ(update_->current, nullptr);
  EXPECT_TRUE(log_->Contains(Engine::LogLevel::Error, "[AssetUpdate] the download of a.pack stopped: no room"))
      << log_->All();
}

// Addresses from manifests are fetched only over http and https.
TEST_F(AssetUpdateTest, ALocalAddressIsRefusedNamingItsScheme) {
  // A plain path has no scheme and is reported as "(none)". The log is not cleared between the
  // rounds, so the three messages can be looked for after the loop.
  for (const std::string url : {"file:///etc/hostname", "/etc/hostname", "ftp://127.0.0.1/a.pack"}) {
    SCOPED_TRACE(url);
    update_->failed.clear();
    update_->DownloadAndSave(url, "a.pack", 0, std::nullopt);
    EXPECT_EQ(update_->failed, std::vector<std::string>{"DownloadFail"});
  }
  EXPECT_TRUE(log_->Contains("the scheme is \"file\", not http or https"));
  EXPECT_TRUE(log_->Contains("the scheme is \"(none)\", not http or https"));
  EXPECT_TRUE(log_->Contains("the scheme is \"ftp\", not http or https"));
  EXPECT_FALSE(fs::exists(data() / "a.pack"));
  EXPECT_FALSE(fs::exists(data() / "a.pack.des"));
}

}  // namespace
