/*
 * Tests the development file server over real loopback connections, from plain requests up to a
 * broken download that the game's own updater must finish. Each test writes a temporary folder,
 * starts a server on it and collects the server's request lines through a callback on another
 * thread. The first two tests send tables of requests and match each answer with its line. The
 * last puts a relay between updater and server, which breaks one transfer part way, and then
 * checks both the saved file and the requests the server saw.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "host/StaticServer.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/support/AssetUpdate.h"
#include "shell/utils/HashUtil.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The server's request lines, as they come. A line is written once its answer was sent, so it
// may reach the callback after the client has its answer: Wait before the next request keeps
// the lines in the order of the requests.
struct Lines {
  // Guards the list while the server runs. The tests read the list without it after Stop, so no
  // callback may still be running by then.
  std::mutex mutex;
  std::condition_variable added;
  std::vector<std::string> all;
  // The callback keeps a pointer to this object, so a Lines must outlive its server; the tests
  // declare it first for that reason.
  Host::StaticServer::LineCallback Callback() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      all.push_back(line);
      added.notify_all();
    };
  }
  // The line of the n-th request (from 0), once it came; "" when none came in a minute.
  std::string Wait(size_t n) {
    std::unique_lock lock(mutex);
    // The predicate is checked before sleeping and after each wake, so a line that came early is
    // not missed. Request 0 needs a size of at least 1.
    added.wait_for(lock, std::chrono::seconds(60), [&] { return all.size() > n; });
    return all.size() > n ? all[n] : "";
  }
};

// Repeatable bytes taken from bits 13 to 20 of a product: with seed 1 the first is 2654435761 >>
// 13 = 324027, whose low byte is 187. One step further adds 187 or 188 modulo 256, so neighbours
// differ, and two patterns whose seeds differ by one differ at every offset.
std::string Pattern(size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
  return out;
}

// The development server answers the folder's files, 404 for the rest and 403 for any path
// that climbs out of the folder (also spelt with escapes or through a link, a folder's
// index.html included), one line each.
TEST(StaticServer, AnswersFilesRefusesMissingAndClimbingPaths) {
  Testing::TempDir dir;
  dir.Write("secret.txt", "outside");
  dir.Write("remote/update.txt", R"({"version": "1.0.1"})");
  dir.Write("remote/updates/1.0.1/extra.pack", std::string(3000, 'p'));
  dir.Write("remote/site/index.html", "<p>site</p>");
  // This link leads to the parent of the served folder, so /up/secret.txt has no dots in it and
  // still ends outside.
  fs::create_directory_symlink(dir.path(), dir / "remote/up");
  fs::create_directories(dir / "remote/linkdir");
  // A link's target is read from the link's own folder: two levels up from remote/linkdir is the
  // temporary folder, where secret.txt lies. The next two links stay inside remote and must be
  // followed.
  fs::create_symlink("../../secret.txt", dir / "remote/linkdir/index.html");
  fs::create_directories(dir / "remote/inner");
  fs::create_symlink("../site/index.html", dir / "remote/inner/index.html");
  fs::create_symlink("update.txt", dir / "remote/latest.txt");
  Lines lines;
  Host::StaticServer server(dir / "remote", lines.Callback());
  server.Start();
  httplib::Client client("127.0.0.1", server.Port());

  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  // A folder without an index.html is a 404, as /updates shows. A folder whose index leads outside
  // is a 403 with or without the final slash.
  const Case cases[] = {
      {"/update.txt", 200, R"({"version": "1.0.1"})"},
      {"/updates/1.0.1/extra.pack", 200, std::string(3000, 'p')},
      {"/updates/1.0.1/missing.pack", 404, ""},
      {"/updates", 404, ""},
      {"/../secret.txt", 403, ""},
      {"/updates/../../secret.txt", 403, ""},
      {"/%2e%2e/secret.txt", 403, ""},
      {"/up/secret.txt", 403, ""},
      {"/linkdir/", 403, ""},
      {"/linkdir", 403, ""},
      {"/linkdir/index.html", 403, ""},
      {"/site/", 200, "<p>site</p>"},
      {"/inner/", 200, "<p>site</p>"},
      {"/latest.txt", 200, R"({"version": "1.0.1"})"},
  };
  std::vector<std::string> received;
  for (const Case& c : cases) {
    auto result = client.Get(c.path);
    // The size before the push is this request's index. Waiting here, before the next request, is
    // what lets received[i] belong to cases[i].
    received.push_back(lines.Wait(received.size()));
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(result->body, c.body) << c.path;
    }
    if (c.status != 200) {
      EXPECT_EQ(result->body.find("outside"), std::string::npos) << c.path;
    }
  }
  server.Stop();
  ASSERT_EQ(lines.all.size(), std::size(cases));
  // The last number counts file bytes: 20 for the manifest and 0 for a refusal, whatever text the
  // refusal carries.
  EXPECT_EQ(received[0], "GET /update.txt 200 20");
  EXPECT_EQ(received[2], "GET /updates/1.0.1/missing.pack 404 0");
  EXPECT_EQ(received[8], "GET /linkdir/ 403 0");
  // The manifest and the pack give 20 + 3000, the site page of 11 bytes is served twice, and the
  // link to the manifest adds 20 more: 3062.
  EXPECT_EQ(server.BytesSent(), 3020 + 2 * 11 + 20);
}

// Range and the validators as a static server answers them: the part with 206 and its
// Content-Range, 416 with the size past the end, the whole file for what cannot be honoured,
// 304 for a current copy; the log counts the file bytes sent.
TEST(StaticServer, AnswersRangesAndConditionsAsAStaticServer) {
  Testing::TempDir dir;
  const std::string pack = Pattern(1000, 1);
  dir.Write("remote/pack.bin", pack);
  dir.Write("remote/index.html", "<p>home</p>");
  dir.Write("remote/empty.bin", "");
  Lines lines;
  Host::StaticServer server(dir / "remote", lines.Callback());
  server.Start();
  httplib::Client client("127.0.0.1", server.Port());
  auto plain = client.Get("/pack.bin");
  ASSERT_TRUE(plain);
  EXPECT_EQ(lines.Wait(0), "GET /pack.bin 200 1000");
  const std::string etag = plain->get_header_value("ETag");
  const std::string date = plain->get_header_value("Last-Modified");
  // A leading quote means a strong tag; a weak one would start with W/ and could not be used with
  // If-Range.
  ASSERT_EQ(etag.front(), '"');
  ASSERT_EQ(date.size(), 29u) << date;
  EXPECT_EQ(plain->get_header_value("Accept-Ranges"), "bytes");

  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::map<std::string, std::string> headers;  // "@etag" and "@date" stand for the file's
    int status;
    std::string contentRange;
    size_t first;   // the body is the file's bytes [first, first + length)
    size_t length;  // (304: none; 403, 404, 416: their text)
  };
  const std::string kOld = "Thu, 01 Jan 1970 00:00:00 GMT";
  // An end past the file is clipped, so 990-5000 gives the 10 bytes 990 to 999, and a suffix
  // longer than the file gives all of it. A well-formed range that holds no byte is a 416, while
  // one that is malformed, multiple or in another unit is ignored. If-Range needs a strong match,
  // so the weak tag gets the whole file; If-None-Match accepts a weak one, goes before Range and
  // overrules If-Modified-Since.
  const Case cases[] = {
      {"no range", "GET", "/pack.bin", {}, 200, "", 0, 1000},
      {"last byte of the index", "GET", "/", {{"Range", "bytes=-1"}}, 206, "bytes 10-10/11", 10, 1},
      {"last byte", "GET", "/pack.bin", {{"Range", "bytes=-1"}}, 206, "bytes 999-999/1000", 999, 1},
      {"first bytes", "GET", "/pack.bin", {{"Range", "bytes=0-99"}}, 206, "bytes 0-99/1000", 0, 100},
      {"open end", "GET", "/pack.bin", {{"Range", "bytes=900-"}}, 206, "bytes 900-999/1000", 900, 100},
      {"last past the end", "GET", "/pack.bin", {{"Range", "bytes=990-5000"}}, 206, "bytes 990-999/1000", 990, 10},
      {"suffix past the start", "GET", "/pack.bin", {{"Range", "bytes=-5000"}}, 206, "bytes 0-999/1000", 0, 1000},
      {"unit in capitals, spaces", "GET", "/pack.bin", {{"Range", "BYTES= 5-6 "}}, 206, "bytes 5-6/1000", 5, 2},
      {"start at the end", "GET", "/pack.bin", {{"Range", "bytes=1000-"}}, 416, "bytes */1000", 0, 0},
      {"empty suffix", "GET", "/pack.bin", {{"Range", "bytes=-0"}}, 416, "bytes */1000", 0, 0},
      {"start past 64 bits",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=99999999999999999999999-"}},
       416,
       "bytes */1000",
       0,
       0},
      {"two ranges", "GET", "/pack.bin", {{"Range", "bytes=0-1,5-6"}}, 200, "", 0, 1000},
      {"another unit", "GET", "/pack.bin", {{"Range", "items=0-1"}}, 200, "", 0, 1000},
      {"unreadable", "GET", "/pack.bin", {{"Range", "bytes=abc"}}, 200, "", 0, 1000},
      {"last before first", "GET", "/pack.bin", {{"Range", "bytes=9-1"}}, 200, "", 0, 1000},
      {"head ignores the range", "HEAD", "/pack.bin", {{"Range", "bytes=0-9"}}, 200, "", 0, 0},
      {"if-range with the tag",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=500-"}, {"If-Range", "@etag"}},
       206,
       "bytes 500-999/1000",
       500,
       500},
      {"if-range with the date",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=500-"}, {"If-Range", "@date"}},
       206,
       "bytes 500-999/1000",
       500,
       500},
      {"if-range with another tag",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=500-"}, {"If-Range", "\"other\""}},
       200,
       "",
       0,
       1000},
      {"if-range with the tag weak",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=500-"}, {"If-Range", "W/@etag"}},
       200,
       "",
       0,
       1000},
      {"if-range with an older date",
       "GET",
       "/pack.bin",
       {{"Range", "bytes=500-"}, {"If-Range", kOld}},
       200,
       "",
       0,
       1000},
      {"if-none-match the tag", "GET", "/pack.bin", {{"If-None-Match", "@etag"}}, 304, "", 0, 0},
      {"if-none-match among others, weak", "GET", "/pack.bin", {{"If-None-Match", "\"x\", W/@etag"}}, 304, "", 0, 0},
      {"if-none-match any", "GET", "/pack.bin", {{"If-None-Match", "*"}}, 304, "", 0, 0},
      {"if-none-match another", "GET", "/pack.bin", {{"If-None-Match", "\"x\""}}, 200, "", 0, 1000},
      {"if-none-match before a range",
       "GET",
       "/pack.bin",
       {{"If-None-Match", "@etag"}, {"Range", "bytes=0-1"}},
       304,
       "",
       0,
       0},
      {"if-modified-since the date", "GET", "/pack.bin", {{"If-Modified-Since", "@date"}}, 304, "", 0, 0},
      {"if-modified-since earlier", "GET", "/pack.bin", {{"If-Modified-Since", kOld}}, 200, "", 0, 1000},
      {"if-none-match decides alone",
       "GET",
       "/pack.bin",
       {{"If-None-Match", "\"x\""}, {"If-Modified-Since", "@date"}},
       200,
       "",
       0,
       1000},
      {"empty file", "GET", "/empty.bin", {}, 200, "", 0, 0},
      {"empty file, open range", "GET", "/empty.bin", {{"Range", "bytes=0-"}}, 416, "bytes */0", 0, 0},
      {"empty file, suffix", "GET", "/empty.bin", {{"Range", "bytes=-1"}}, 416, "bytes */0", 0, 0},
  };
  const std::string& home = "<p>home</p>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    // The pair is copied, so the tokens are replaced in the copy and the table stays as written.
    // W/@etag becomes W/ followed by the quoted tag.
    for (auto [name, value] : c.headers) {
      for (auto [token, real] : {std::pair{"@etag", etag}, std::pair{"@date", date}}) {
        if (size_t at = value.find(token); at != std::string::npos) value.replace(at, std::strlen(token), real);
      }
      headers.emplace(name, value);
    }
    auto result = std::string(c.method) == "HEAD" ? client.Head(c.path, headers) : client.Get(c.path, headers);
    const std::string line = lines.Wait(static_cast<size_t>(&c - cases) + 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
    // The mixed operands make this a new string rather than a reference to pack, so the test for
    // pack below compares contents, not addresses.
    const std::string& file = std::string(c.path) == "/" ? home : std::string(c.path) == "/pack.bin" ? pack : "";
    if (c.status == 200 || c.status == 206) {
      EXPECT_TRUE(result->body == file.substr(c.first, c.length)) << result->body.size() << " bytes";
      // The tag was read from pack.bin, so it says nothing about the other files.
      if (file == pack) {
        EXPECT_EQ(result->get_header_value("ETag"), etag);
      }
    } else {
      EXPECT_EQ(result->body, c.status == 416 ? "Range Not Satisfiable\n" : "");
    }
    if (c.status == 304) {
      EXPECT_EQ(result->get_header_value("ETag"), etag);
    }
    if (std::string(c.method) == "HEAD") {
      // HEAD announces the size a GET would send, though the body is empty and the line counts 0
      // bytes.
      EXPECT_EQ(result->get_header_value("Content-Length"), "1000");
    }
    EXPECT_EQ(line, Engine::Log::Format("{0} {1} {2} {3}", c.method, c.path, c.status, c.length));
  }
  server.Stop();
}

// A loopback TCP relay in front of a server, one connection at a time. The first answer that
// runs past `cutAfter` bytes is cut there: `onCut` runs, then both sides are closed, as a
// transfer broken on the way. Every other answer passes whole.
class CuttingRelay {
 public:
  // The socket is bound to port 0, so the system picks a free port and getsockname reads it back.
  // It listens before the thread starts, so a client may connect as soon as the constructor
  // returns.
  CuttingRelay(int serverPort, size_t cutAfter, std::function<void()> onCut)
      : serverPort_(serverPort), cutAfter_(cutAfter), onCut_(std::move(onCut)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot start the relay");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CuttingRelay() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes the accept
    // The join also waits for a connection still being relayed. The listener is closed after it,
    // so the thread never uses a descriptor number that has been given to something else.
    thread_.join();
    ::close(listener_);
  }
  // The thread holds a pointer to this object, so it must stay where it is.
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  int Port() const { return port_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  // Loops because send may take just part of the data. MSG_NOSIGNAL turns a closed peer into an
  // error instead of a signal that would end the test program. A failure is not reported.
  static void SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
  }
  void Run() {
    for (int client; (client = ::accept(listener_, nullptr, nullptr)) >= 0;) {
      Relay(client);
      ::close(client);
    }
  }
  void Relay(int client) {
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(serverPort_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (server >= 0) ::close(server);
      return;
    }
    std::vector<char> buffer(64 * 1024);
    // Counts all bytes from the server on this connection, headers included and across several
    // answers, and starts at 0 for each new connection.
    size_t answered = 0;
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (::poll(fds, 2, -1) > 0) {
      // Any event leads to a read, not just POLLIN: a hang-up or error then shows as a read of 0
      // or less, which ends the relay.
      if (fds[0].revents != 0) {
        ssize_t got = ::read(client, buffer.data(), buffer.size());
        if (got <= 0) break;
        SendAll(server, buffer.data(), static_cast<size_t>(got));
      }
      if (fds[1].revents != 0) {
        ssize_t got = ::read(server, buffer.data(), buffer.size());
        if (got <= 0) break;
        auto size = static_cast<size_t>(got);
        // With a limit of 4194304 and 4190000 bytes passed, a block of 65536 is cut to its first
        // 4304. The flag outlives the connection, so the retry passes whole.
        if (!cut_ && answered + size > cutAfter_) {
          SendAll(client, buffer.data(), cutAfter_ - answered);
          cut_ = true;
          // Runs while both sockets are still open, so the file is already replaced when the
          // client notices the break and retries.
          onCut_();
          break;
        }
        answered += size;
        SendAll(client, buffer.data(), size);
      }
    }
    ::close(server);
  }

  int serverPort_;
  size_t cutAfter_;
  std::function<void()> onCut_;
  bool cut_ = false;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Notes each outcome of a pair.
class RecordingUpdate : public Vestan::Support::AssetUpdate {
 public:
  static constexpr std::string_view TypeName = "RecordingUpdate";
  std::vector<std::string> downloaded;
  std::vector<std::string> failed;
  size_t outcomes() const { return downloaded.size() + failed.size(); }

 protected:
  // Both handlers run the base class first and then note the outcome. The lists have no lock, so
  // the handlers must run on the thread that steps the world.
  void OnDownloaded(const std::string& filename) override {
    AssetUpdate::OnDownloaded(filename);
    downloaded.push_back(filename);
  }
  void OnFail(const std::string& msg) override {
    AssetUpdate::OnFail(msg);
    failed.push_back(msg);
  }
};

// The span only views the string's bytes, which must live through the call.
std::string Digest(const std::string& bytes, bool sha256) {
  std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return sha256 ? Vestan::Support::AssetUpdate::Sha256Hex(span) : Vestan::Utils::HashUtil::MD5Hash(span);
}

// A pack download from `vestan serve` cut on the way continues as it does against nginx: the
// shell's retry asks for the rest with Range and If-Range on the server's ETag and gets a 206,
// and the digests cover the whole file. A file replaced meanwhile (a new deploy) comes whole.
class CutDownload : public testing::TestWithParam<bool> {};

TEST_P(CutDownload, ContinuesWithTheShellsResume) {
  // Four times the relay's limit, so the first transfer is sure to be cut, and small enough for
  // the int32_t size passed below.
  constexpr size_t kSize = 16 * 1024 * 1024;
  const bool replaced = GetParam();
  Testing::TempDir dir;
  const std::string first = Pattern(kSize, 3), second = Pattern(kSize, 4);
  const std::string des = [] {
    uint8_t key[] = {0x5a};
    auto bytes = Vestan::Core::DescriptionFileCodec().Encode(key, "{\"pack\": \"big\"}");
    return std::string(bytes.begin(), bytes.end());
  }();
  dir.Write("remote/packs/big.pack", first);
  dir.Write("remote/packs/big.pack.des", des);
  fs::create_directories(dir / "shipped");
  Engine::Paths::SetShippedFolder(dir / "shipped");
  Engine::Paths::SetHome(dir / "home");
  Engine::ScopedLogCapture log;
  Lines lines;
  Host::StaticServer server(dir / "remote", lines.Callback());
  server.Start();
  CuttingRelay relay(server.Port(), kSize / 4, [&] {
    if (replaced) {
      // Written under another name and renamed, so the server never finds a half-written pack at
      // the served path.
      dir.Write("remote/packs/big.pack.new", second);
      fs::rename(dir / "remote/packs/big.pack.new", dir / "remote/packs/big.pack");
    }
  });
  // The digests belong to the file that must end up on disk. After a replacement, the old quarter
  // joined to the new rest would match neither digest.
  const std::string& served = replaced ? second : first;
  auto* update = Engine::SceneObject::Create("Update")->AddComponent<RecordingUpdate>();
  update->DownloadAndSave("http://127.0.0.1:" + std::to_string(relay.Port()) + "/packs/big.pack", "big.pack",
                          static_cast<int32_t>(kSize), Digest(served, false), Digest(served, true));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The download moves on as the world is stepped, and the short sleep leaves time to the server
  // and relay threads. On a timeout the loop ends with no outcome and the assertion on the list
  // below fails with the log.
  while (update->outcomes() == 0 && std::chrono::steady_clock::now() < deadline) {
    Engine::World::Current().Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  server.Stop();
  ASSERT_EQ(update->downloaded, std::vector<std::string>{"big.pack"}) << log->All();
  const fs::path data = Engine::Paths::dataFolder();
  EXPECT_TRUE(Testing::ReadFile(data / "big.pack") == served);
  // No partial file may stay behind once the pack has its final name.
  EXPECT_FALSE(fs::exists(data / "big.pack.partial"));

  // The cut answer was a 200; the retry's is the rest (206) or, for a new file, all of it.
  // The cut answer was a 200; the retry's is the rest (206) or, for a new file, all of it. The
  // cut answer's line may come after the retry's.
  ASSERT_EQ(lines.all.size(), 3u) << log->All();
  // Lines are counted by their text, not their place, as their order may vary. The space after the
  // pack's name in the prefixes below keeps the description's line out.
  auto count = [&](const std::string& line) { return std::count(lines.all.begin(), lines.all.end(), line); };
  auto countStarting = [&](const std::string& head) {
    return std::count_if(lines.all.begin(), lines.all.end(), [&](const std::string& l) { return l.starts_with(head); });
  };
  EXPECT_EQ(count("GET /packs/big.pack.des 200 " + std::to_string(des.size())), 1);
  const std::string all = log->All();
  const std::string resumed = "[AssetUpdate] resumed big.pack at ";
  size_t at = all.find(resumed);
  if (replaced) {
    EXPECT_EQ(at, std::string::npos) << all;
    EXPECT_EQ(countStarting("GET /packs/big.pack 200 "), 2);
    // The byte count of the cut answer cannot be known beforehand, so one full count is the least
    // to expect.
    EXPECT_GE(count("GET /packs/big.pack 200 " + std::to_string(kSize)), 1);
  } else {
    ASSERT_NE(at, std::string::npos) << all;
    // stoul reads the digits after the prefix and stops at the first other character; the
    // assertion above keeps npos out of the sum.
    size_t kept = std::stoul(all.substr(at + resumed.size()));
    EXPECT_GT(kept, 0u);
    // The relay's limit includes the response headers, so fewer body bytes than that got through.
    // If 4194000 were kept, the 206 would have to send 12583216.
    EXPECT_LT(kept, kSize / 4);
    EXPECT_EQ(countStarting("GET /packs/big.pack 200 "), 1);
    EXPECT_EQ(count("GET /packs/big.pack 206 " + std::to_string(kSize - kept)), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(StaticServer, CutDownload, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FileReplaced" : "SameFile"; });

}  // namespace
