/*
 * Exercises WebRequest from end to end against a loopback server that can delay, hold, cut or
 * misannounce its answers. A test sets up answers by path, creates and sends requests, and then
 * polls, because a request is reported done only from PollAll even when its bytes have already
 * arrived on the network thread. What the client sent is checked through the requests the server
 * recorded, and what it received through the request's own getters. Waiting loops have deadlines,
 * so a request that hangs fails its test instead of blocking the run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Error.h"
#include "engine/core/MemoryAccount.h"
#include "engine/net/Url.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/net/SelfSignedCertificate.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

using Engine::FormSection;
using Engine::WebRequest;
using Testing::LoopbackHttpServer;

namespace {

// Polls as the frame loop would, until the request ends or the deadline passes.
bool Finish(const WebRequest& request, double seconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more instead of returning false, so a request that ended in the last poll before the
  // deadline still counts as finished.
  return request.IsDone();
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Makes a body whose bytes depend on their position, so that lost, repeated or shifted blocks show
// up. The i / 251 term breaks the 256-byte cycle of i * 7: byte 0 is 0, but byte 256 is (1792 + 1)
// & 0xff = 1. A shorter pattern is always the start of a longer one.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

// The test framework builds a new fixture for each test, so answers and recorded requests do not
// carry over. Requests are locals of the test body and are therefore destroyed before the server.
class WebRequestTest : public testing::Test {
 protected:
  void SetUp() override { server.Start(); }
  LoopbackHttpServer server;
};

}  // namespace

TEST_F(WebRequestTest, GetReturnsBodyStatusAndProgress) {
  std::string body = Pattern(100000);
  server.Answer("/pack", 200, body);
  // The answer is set for the path alone; the query must reach the server as a parameter without
  // hindering the match.
  auto request = WebRequest::Get(server.Url("/pack?v=2"));
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
  request->Send();
  ASSERT_TRUE(Finish(*request));

  EXPECT_FALSE(request->IsNetworkError());
  EXPECT_FALSE(request->IsHttpError());
  EXPECT_EQ(request->GetError(), "");
  EXPECT_EQ(request->GetResponseCode(), 200);
  EXPECT_EQ(request->GetText(), body);
  EXPECT_EQ(request->GetData().size(), body.size());
  EXPECT_EQ(request->GetDownloadedBytes(), body.size());
  EXPECT_EQ(request->GetProgress(), 1.0f);
  // A finished request leaves the in-flight count although its object still exists.
  EXPECT_EQ(WebRequest::InFlightCount(), 0u);

  auto received = server.RequestsTo("/pack");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].params.find("v")->second, "2");
  EXPECT_EQ(received[0].body, "");
}

TEST_F(WebRequestTest, PostSendsRawBodyAndHeaders) {
  server.Answer("/api", 200, "{\"ok\":true}");
  // The zero byte is added as its own string because a literal would end there. Together with 0xff
  // it shows that the body is sent by length and not treated as text.
  std::string payload = std::string("{\"a\":1}") + std::string(1, '\0') + "\xff";
  auto request = WebRequest::Post(server.Url("/api"), Bytes(payload), "application/json");
  request->SetRequestHeader("X-Token", "abc");
  request->SetRequestHeader("x-token", "def");  // same header, any case: replaced
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_EQ(request->GetText(), "{\"ok\":true}");

  auto received = server.RequestsTo("/api");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, payload);
  EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(received[0].Header("X-Token"), "def");
  // An Expect: 100-continue header would have the client wait for the server's go-ahead before
  // sending the body.
  EXPECT_EQ(received[0].headers.count("Expect"), 0u);
}

TEST_F(WebRequestTest, PlainPostIsAnEmptyForm) {
  server.Answer("/plain", 200, "done");
  auto request = WebRequest::Post(server.Url("/plain"));
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_EQ(request->GetText(), "done");
  auto received = server.RequestsTo("/plain");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, "");
  // The length is sent even when it is zero, which tells the server that no body follows.
  EXPECT_EQ(received[0].Header("Content-Length"), "0");
  EXPECT_EQ(received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, MultipartUploadCarriesFieldsFilesAndContentTypes) {
  server.Answer("/upload", 200, "stored");
  // Holds line ends and zero bytes, so a part that was cut at either would not compare equal. The
  // length is 8 + 3 + 5000 = 5011 bytes.
  std::string picture = "\x89PNG\r\n\x1a\n" + std::string(3, '\0') + Pattern(5000);
  auto request = WebRequest::PostForm(
      server.Url("/upload"),
      {FormSection{"user", Bytes("42"), "", ""}, FormSection{"file", Bytes(picture), "shot.png", "image/png"},
       FormSection{"log", Bytes("line"), "a b.txt", "application/octet-stream"}});
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_EQ(request->GetText(), "stored");

  auto received = server.RequestsTo("/upload");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].Header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
  std::map<std::string, LoopbackHttpServer::FilePart> parts;
  // Keyed by name, so the checks do not depend on the order of the parts. Two parts with one name
  // would leave fewer than three entries.
  for (const auto& part : received[0].files) parts[part.name] = part;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts["user"].content, "42");
  // A section with an empty file name arrives as a plain field, not as a file.
  EXPECT_EQ(parts["user"].fileName, "");
  EXPECT_EQ(parts["file"].content, picture);
  EXPECT_EQ(parts["file"].fileName, "shot.png");
  EXPECT_EQ(parts["file"].contentType, "image/png");
  EXPECT_EQ(parts["log"].fileName, "a b.txt");
  EXPECT_EQ(parts["log"].contentType, "application/octet-stream");
}

TEST_F(WebRequestTest, StatusFourHundredAndAboveIsAnHttpErrorThatKeepsTheBody) {
  struct Case {
    int status;
    bool httpError;
  } cases[] = {{200, false}, {204, false}, {399, false}, {400, true}, {404, true}, {500, true}, {503, true}};
  for (const auto& c : cases) {
    std::string path = "/status" + std::to_string(c.status);
    // HTTP allows no body with a 204, so that case expects empty text.
    std::string body = c.status == 204 ? "" : "body " + std::to_string(c.status);
    server.Answer(path, c.status, body);
    auto request = WebRequest::Get(server.Url(path));
    request->Send();
    ASSERT_TRUE(Finish(*request)) << c.status;
    EXPECT_EQ(request->GetResponseCode(), c.status);
    EXPECT_EQ(request->IsHttpError(), c.httpError) << c.status;
    // The server did answer, so even a 500 is not a network error; the two kinds of failure stay
    // apart.
    EXPECT_FALSE(request->IsNetworkError()) << c.status;
    EXPECT_EQ(request->GetError().empty(), !c.httpError) << c.status;
    EXPECT_EQ(request->GetText(), body);
  }
  auto missing = WebRequest::Get(server.Url("/nobody-set-this"));
  missing->Send();
  ASSERT_TRUE(Finish(*missing));
  // For an HTTP error the error text is the status line of the answer.
  EXPECT_EQ(missing->GetError(), "HTTP/1.1 404 Not Found");
}

// The answer waits until the limited request has ended: the unlimited one waits longer than the
// limit, whatever the machine's speed.
TEST_F(WebRequestTest, TimeOutEndsASlowRequestAndZeroMeansNone) {
  LoopbackHttpServer::Reply slow;
  slow.body = "late";
  slow.holdUntilReleased = true;
  server.Answer("/slow", slow);

  auto limited = WebRequest::Get(server.Url("/slow"));
  limited->SetTimeout(1);
  auto unlimited = WebRequest::Get(server.Url("/slow"));
  unlimited->SetTimeout(0);
  limited->Send();
  unlimited->Send();
  // The order matters: the limited request has to end while the answer is still held. Only then
  // does the unfinished unlimited request show that zero switches the limit off instead of
  // expiring at once.
  ASSERT_TRUE(Finish(*limited));
  EXPECT_FALSE(unlimited->IsDone());
  server.Release();
  ASSERT_TRUE(Finish(*unlimited));

  EXPECT_TRUE(limited->IsNetworkError());
  EXPECT_FALSE(limited->IsHttpError());
  EXPECT_NE(limited->GetError().find("timed out"), std::string::npos) << limited->GetError();
  EXPECT_FALSE(unlimited->IsNetworkError());
  EXPECT_EQ(unlimited->GetText(), "late");
}

TEST_F(WebRequestTest, DroppedConnectionAndCutShortBodyAreNetworkErrors) {
  LoopbackHttpServer::Reply drop;
  drop.drop = true;
  server.Answer("/drop", drop);
  LoopbackHttpServer::Reply cut;
  cut.body = Pattern(10000);
  cut.truncateAt = 4000;
  server.Answer("/cut", cut);

  auto dropped = WebRequest::Get(server.Url("/drop"));
  auto truncated = WebRequest::Get(server.Url("/cut"));
  dropped->Send();
  truncated->Send();
  ASSERT_TRUE(Finish(*dropped));
  ASSERT_TRUE(Finish(*truncated));

  EXPECT_TRUE(dropped->IsNetworkError());
  EXPECT_FALSE(dropped->IsHttpError());
  EXPECT_FALSE(dropped->GetError().empty());
  // No status line ever arrived, so the response code keeps its zero.
  EXPECT_EQ(dropped->GetResponseCode(), 0);

  EXPECT_TRUE(truncated->IsNetworkError());
  EXPECT_FALSE(truncated->GetError().empty());
  EXPECT_EQ(truncated->GetDownloadedBytes(), 4000u);
  // The headers came through before the cut, so the status stays 200 although the request failed.
  // Success therefore cannot be judged from the response code alone.
  EXPECT_EQ(truncated->GetResponseCode(), 200);
}

// A body kept in memory sets aside no more than its bytes earn, whatever length the answer
// announces.
TEST_F(WebRequestTest, AnAnnouncedLengthFarBeyondTheBodyIsACutShortBody) {
  LoopbackHttpServer::Reply reply;
  reply.body = "abc";
  // 1 << 42 bytes is 4 TiB. Reserving memory for the announced length would fail or exhaust the
  // machine, while only three bytes ever come.
  reply.announcedLength = 1LL << 42;
  server.Answer("/huge", reply);
  auto request = WebRequest::Get(server.Url("/huge"));
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->GetDownloadedBytes(), 3u);
  // The bytes that did arrive remain readable after the failure.
  EXPECT_EQ(request->GetText(), "abc");
}

TEST_F(WebRequestTest, ProgressFollowsTheReceivedPartOfTheAnnouncedLength) {
  LoopbackHttpServer::Reply paused;
  paused.body = Pattern(1 << 20);
  // The server stops after 262144 of 1048576 bytes, exactly a quarter, which gives the 0.25
  // expected below.
  paused.pauseAt = 1 << 18;
  paused.holdUntilReleased = true;
  server.Answer("/big", paused);
  auto request = WebRequest::Get(server.Url("/big"));
  request->Send();

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Finish would not do here: the request cannot end before Release, so the loop waits for the
  // byte count instead.
  while (request->GetDownloadedBytes() < (1u << 18) && std::chrono::steady_clock::now() < deadline) {
    WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Has to be checked before Release, since the held remainder is what keeps the request
  // unfinished.
  ASSERT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetDownloadedBytes(), 1u << 18);
  EXPECT_FLOAT_EQ(request->GetDownloadProgress(), 0.25f);
  server.Release();
  ASSERT_TRUE(Finish(*request));
  EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
  EXPECT_EQ(request->GetText(), paused.body);
}

TEST_F(WebRequestTest, ManyRequestsRunAtOnce) {
  constexpr int kCount = 6;
  std::vector<std::unique_ptr<WebRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    LoopbackHttpServer::Reply reply;
    reply.body = "answer " + std::to_string(i);
    reply.holdUntilReleased = true;
    server.Answer("/r" + std::to_string(i), reply);
    requests.push_back(WebRequest::Get(server.Url("/r" + std::to_string(i))));
    requests.back()->Send();
  }
  // Send alone puts a request in flight; no poll has run yet.
  EXPECT_EQ(WebRequest::InFlightCount(), static_cast<size_t>(kCount));
  // Every answer waits until all requests reached the server: none waits for another's answer.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Requests().size() < static_cast<size_t>(kCount) && std::chrono::steady_clock::now() < deadline) {
    WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server.Requests().size(), static_cast<size_t>(kCount));
  // All six requests are open at the server together. If they ran one after another, the first
  // held answer would keep the others from arriving and the count above would stay below six.
  for (auto& r : requests) EXPECT_FALSE(r->IsDone());
  server.Release();
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(Finish(*requests[i]));
    EXPECT_EQ(requests[i]->GetText(), "answer " + std::to_string(i));
  }
}

TEST_F(WebRequestTest, FileAddressesAndPlainPaths) {
  Testing::TempDir dir;
  // In an address a space must be escaped and a # starts the fragment. The file is found only if
  // the conversion from path to address escapes both.
  auto file = dir.Write("sub dir/update #1.txt", "{\"version\":\"1.0\"}");
  auto byAddress = WebRequest::Get(Engine::Url::FromPath(file.string()));
  auto byPath = WebRequest::Get(file.string());
  auto missing = WebRequest::Get((dir / "nothing.txt").string());
  // A plain path is turned into the same file address that Url::FromPath gives, so both forms take
  // one route from here on.
  EXPECT_EQ(byPath->GetUrl(), byAddress->GetUrl());
  EXPECT_EQ(byPath->GetUrl().rfind("file:///", 0), 0u);
  for (auto* r : {byAddress.get(), byPath.get(), missing.get()}) r->Send();
  for (auto* r : {byAddress.get(), byPath.get(), missing.get()}) ASSERT_TRUE(Finish(*r));

  EXPECT_FALSE(byAddress->IsNetworkError()) << byAddress->GetError();
  EXPECT_EQ(byAddress->GetText(), "{\"version\":\"1.0\"}");
  EXPECT_EQ(byPath->GetText(), "{\"version\":\"1.0\"}");
  // Reading a file involves no HTTP status, so success leaves the code at 0. Callers have to ask
  // IsNetworkError instead of comparing with 200.
  EXPECT_EQ(byPath->GetResponseCode(), 0);
  EXPECT_TRUE(missing->IsNetworkError());
  EXPECT_FALSE(missing->GetError().empty());

  // A relative path is taken from the current folder.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto relative = WebRequest::Get("sub dir/update #1.txt");
  // The folder is switched back before Send, so the relative path must already have been resolved
  // in Get. Resolving it any later would look in the wrong folder.
  std::filesystem::current_path(previous);
  relative->Send();
  ASSERT_TRUE(Finish(*relative));
  EXPECT_EQ(relative->GetText(), "{\"version\":\"1.0\"}");
}

TEST_F(WebRequestTest, EmptyAddressFailsClearly) {
  auto request = WebRequest::Get("");
  // An unusable address does not throw from Get or Send; it is reported through the same
  // completion as other network failures.
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_FALSE(request->GetError().empty());
}

TEST_F(WebRequestTest, DownloadFileTakesItsNameOnlyWhenComplete) {
  Testing::TempDir dir;
  std::string body = Pattern(300000);
  server.Answer("/ok", 200, body);
  server.Answer("/missing", 404, "gone");
  LoopbackHttpServer::Reply cut;
  cut.body = body;
  cut.truncateAt = 1000;
  server.Answer("/cut", cut);
  // The folders a and b do not exist yet; the request has to create them.
  auto target = dir / "a/b/pack.bin";
  // An existing target, to show that a failed download leaves the earlier content in place.
  auto kept = dir.Write("kept.bin", "old");

  auto ok = WebRequest::Get(server.Url("/ok"));
  ok->SetDownloadFile(target);
  auto missing = WebRequest::Get(server.Url("/missing"));
  missing->SetDownloadFile(dir / "missing.bin");
  auto truncated = WebRequest::Get(server.Url("/cut"));
  truncated->SetDownloadFile(kept);
  for (auto* r : {ok.get(), missing.get(), truncated.get()}) r->Send();
  for (auto* r : {ok.get(), missing.get(), truncated.get()}) ASSERT_TRUE(Finish(*r));

  EXPECT_FALSE(ok->IsNetworkError()) << ok->GetError();
  EXPECT_EQ(dir.Read("a/b/pack.bin"), body);
  // The body went to the file, so nothing is kept in memory, while the byte count still covers it.
  EXPECT_TRUE(ok->GetData().empty());
  EXPECT_EQ(ok->GetDownloadedBytes(), body.size());
  EXPECT_TRUE(missing->IsHttpError());
  // The 404 came with the body "gone", but an error page must not appear under the name of the
  // wanted file.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.bin"));
  EXPECT_TRUE(truncated->IsNetworkError());
  EXPECT_EQ(dir.Read("kept.bin"), "old");

  // No temporary files stay behind.
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) files += e.is_regular_file();
  // Only pack.bin and kept.bin may remain; a leftover from the 404 or from the cut download would
  // raise the count.
  EXPECT_EQ(files, 2u);
}

TEST_F(WebRequestTest, UnwritableDownloadFileIsReported) {
  Testing::TempDir dir;
  dir.Write("occupied", "a file where a folder should be");
  server.Answer("/ok", 200, "x");
  auto request = WebRequest::Get(server.Url("/ok"));
  // The folder this target needs has the name of an existing file, so it can be neither created
  // nor opened.
  request->SetDownloadFile(dir / "occupied/pack.bin");
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->GetError().find("occupied/pack.bin"), std::string::npos) << request->GetError();
}

TEST_F(WebRequestTest, SettingsAreFixedOnceSent) {
  server.Answer("/x", 200, "x");
  auto request = WebRequest::Get(server.Url("/x"));
  request->Send();
  EXPECT_THROW(request->Send(), Engine::Error);
  EXPECT_THROW(request->SetTimeout(3), Engine::Error);
  EXPECT_THROW(request->SetRequestHeader("A", "b"), Engine::Error);
  // The refused calls must leave the running request undisturbed, so it still finishes.
  ASSERT_TRUE(Finish(*request));
}

TEST_F(WebRequestTest, DestroyingARequestInFlightCancelsIt) {
  LoopbackHttpServer::Reply slow;
  slow.body = "late";
  // The delay keeps the answer outstanding when the request is destroyed below.
  slow.delaySeconds = 0.3;
  server.Answer("/slow", slow);
  server.Answer("/fast", 200, "fast");
  auto doomed = WebRequest::Get(server.Url("/slow"));
  auto other = WebRequest::Get(server.Url("/fast"));
  doomed->Send();
  other->Send();
  WebRequest::PollAll();
  doomed.reset();
  // Destruction alone takes the request out of the count, without waiting for another poll, and
  // leaves the other request running.
  EXPECT_EQ(WebRequest::InFlightCount(), 1u);
  ASSERT_TRUE(Finish(*other));
  EXPECT_EQ(other->GetText(), "fast");
}

TEST_F(WebRequestTest, TheOutcomeChangesOnlyWhenTheFrameLoopTakesItBack) {
  const std::string body = Pattern(100000);
  server.Answer("/pack", 200, body);
  auto request = WebRequest::Get(server.Url("/pack"));
  request->Send();
  // The whole body arrives on the network thread without a single PollAll.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Deliberately does not poll. The byte count may be read while the network thread is still
  // receiving.
  while (request->GetDownloadedBytes() < body.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(request->GetDownloadedBytes(), body.size());
  // All bytes are here, yet the request is neither done nor out of the count. Code in the frame
  // loop can thus rely on the outcome staying the same between two polls.
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(WebRequest::InFlightCount(), 1u);
  ASSERT_TRUE(Finish(*request));
  EXPECT_EQ(request->GetText(), body);
  EXPECT_EQ(WebRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestTest, DestroyingARequestWhileItsBodyArrivesEndsItCleanly) {
  // The places a body can go, each with its own cleanup on cancel: plain memory, memory charged to
  // an account, a download file and a partial file.
  enum class Body { Memory, Charged, DownloadFile, PartialFile };
  struct Case {
    const char* name;
    Body body;
  };
  const Case cases[] = {{"memory", Body::Memory},
                        {"charged memory", Body::Charged},
                        {"download file", Body::DownloadFile},
                        {"partial file", Body::PartialFile}};
  const std::string body = Pattern(8 << 20);
  LoopbackHttpServer::Reply reply;
  reply.body = body;
  reply.headers = {{"ETag", "\"v1\""}};
  // Some of the body always stays to come.
  reply.pauseAt = 6 << 20;
  reply.holdUntilReleased = true;
  server.Answer("/big", reply);
  auto account = std::make_shared<Engine::MemoryAccount>();
  // Well above the 8 MiB body, so the account's limit does not end the request first.
  account->SetLimit(64 << 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempDir dir;
    auto request = WebRequest::Get(server.Url("/big"));
    if (c.body == Body::Charged) request->ChargeTo(account);
    if (c.body == Body::DownloadFile) request->SetDownloadFile(dir / "big.pack");
    if (c.body == Body::PartialFile) request->SetPartialFile(dir / "big.pack.partial", "");
    request->Send();
    // Cancelled while the body comes in: the network thread is inside its callbacks.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps only 100 microseconds at a time, so that the request is destroyed soon after its
    // first bytes and most likely while more are arriving.
    while (request->GetDownloadedBytes() == 0 && std::chrono::steady_clock::now() < deadline) {
      WebRequest::PollAll();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_GT(request->GetDownloadedBytes(), 0u);
    request.reset();
    // Checked right after the reset with no poll between: when the destructor returns, the request
    // is out of the count and its charged memory has been given back.
    EXPECT_EQ(WebRequest::InFlightCount(), 0u);
    EXPECT_EQ(account->InUse(), 0u);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    if (c.body == Body::PartialFile) {
      // What was written of a partial file stays, the start of the body.
      ASSERT_EQ(left, std::vector<std::string>{"big.pack.partial"});
      std::string kept = dir.Read("big.pack.partial");
      // The kept size depends on timing, so the test sets only an upper bound and requires the
      // content to be a true beginning of the body, which a later request could continue.
      EXPECT_LE(kept.size(), size_t{6} << 20);
      // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of binary data.
      EXPECT_TRUE(kept == body.substr(0, kept.size()));
    } else {
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
  // The network goes on for the next request.
  server.Answer("/after", 200, "after");
  auto after = WebRequest::Get(server.Url("/after"));
  after->Send();
  ASSERT_TRUE(Finish(*after));
  EXPECT_EQ(after->GetText(), "after");
}

TEST_F(WebRequestTest, RedirectsGoToWebAddressesOnly) {
  Testing::TempDir dir;
  auto secret = dir.Write("secret.txt", "local secret");
  server.Answer("/final", 200, "moved here");
  LoopbackHttpServer::Reply toWeb;
  toWeb.status = 302;
  toWeb.headers["Location"] = server.Url("/final");
  server.Answer("/web", toWeb);
  LoopbackHttpServer::Reply toFile;
  toFile.status = 302;
  // A web server must not be able to make the client read a local file by redirecting to it.
  toFile.headers["Location"] = Engine::Url::FromPath(secret.string());
  server.Answer("/file", toFile);

  auto web = WebRequest::Get(server.Url("/web"));
  auto file = WebRequest::Get(server.Url("/file"));
  web->Send();
  file->Send();
  ASSERT_TRUE(Finish(*web));
  ASSERT_TRUE(Finish(*file));
  EXPECT_EQ(web->GetText(), "moved here");
  // The code is that of the final answer, not the 302 that led to it.
  EXPECT_EQ(web->GetResponseCode(), 200);
  EXPECT_TRUE(file->IsNetworkError());
  // Whatever text the refused redirect leaves, it must not hold the content of the file.
  EXPECT_EQ(file->GetText().find("local secret"), std::string::npos);
}

// Does not use the fixture, because its SetUp would start the server without TLS.
TEST(WebRequestTls, UntrustedCertificateIsRefused) {
  Testing::TempDir dir;
  auto files = Testing::WriteSelfSignedCertificate(dir.path());
  LoopbackHttpServer server;
  server.StartTls(files.certificate.string(), files.key.string());
  server.Answer("/x", 200, "should not arrive");
  auto request = WebRequest::Get(server.Url("/x"));
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->GetError().find("certificate"), std::string::npos) << request->GetError();
  EXPECT_EQ(request->GetText(), "");
  // The handshake failed before the request was sent, so the server never saw a path or headers.
  EXPECT_TRUE(server.Requests().empty());
}

// Only silence is a stall: an answer slower in total than the limit but never quiet that long
// arrives whole. The silent answers are held until the server stops, so they stall at any limit
// however slow the machine; each quiet spell of the slow answer stays 0.8 s below its limit.
TEST_F(WebRequestTest, AStallLimitCutsSilenceButNotASlowMovingAnswer) {
  struct Case {
    const char* name;
    LoopbackHttpServer::Reply reply;
    double limit;  // seconds
    bool stalls;
  };
  LoopbackHttpServer::Reply silent;
  silent.holdUntilReleased = true;
  LoopbackHttpServer::Reply pausing;
  pausing.body = Pattern(5000);
  pausing.pauseAt = 100;
  pausing.holdUntilReleased = true;
  LoopbackHttpServer::Reply slow;
  // Quiet for 1.2 s before the answer and again after 100 bytes, 2.4 s in total. That exceeds the
  // limit of 2 s, but neither spell does, so the limit must restart whenever data arrives.
  slow.body = Pattern(5000);
  slow.delaySeconds = 1.2;
  slow.pauseAt = 100;
  slow.pauseSeconds = 1.2;
  const Case cases[] = {{"silent", silent, 0.4, true}, {"pausing", pausing, 0.4, true}, {"slow", slow, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Answer(std::string("/") + c.name, c.reply);
    auto request = WebRequest::Get(server.Url(std::string("/") + c.name));
    request->SetStallTimeout(c.limit);
    auto sent = std::chrono::steady_clock::now();
    request->Send();
    ASSERT_TRUE(Finish(*request));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(request->IsNetworkError(), c.stalls) << request->GetError();
    if (c.stalls) {
      // The fixed 0.4 fits because both stalling cases use that limit.
      EXPECT_EQ(request->GetError(), "no data from " + server.Url(std::string("/") + c.name) + " for 0.4 s");
    } else {
      // Proves that the request really outlasted its limit; without this the case could pass
      // without testing anything.
      EXPECT_GT(seconds, c.limit);
      EXPECT_EQ(request->GetText(), slow.body);
    }
  }
}

TEST_F(WebRequestTest, HttpOnlyRefusesFileAddresses) {
  Testing::TempDir dir;
  // The file exists and can be read, so the failure can only come from SetHttpOnly.
  auto file = dir.Write("local.txt", "local");
  auto request = WebRequest::Get(Engine::Url::FromPath(file.string()));
  request->SetHttpOnly();
  request->Send();
  ASSERT_TRUE(Finish(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_TRUE(request->GetData().empty());
}

// A partial file continues only under the matching 206; any other answer starts it over.
TEST_F(WebRequestTest, APartialFileContinuesWithRangeAndIfRange) {
  const std::string body = Pattern(10000);
  struct Case {
    const char* name;
    std::string validator;  // sent in If-Range
    bool honour;            // the server answers ranges
    bool resumed;
  };
  const Case cases[] = {
      {"matching validator", "\"v1\"", true, true},
      {"other validator", "\"v0\"", true, false},
      {"server ignores ranges", "\"v1\"", false, false},
      {"no validator", "", true, false},
  };
  Testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer::Reply reply;
    reply.body = body;
    reply.headers = {{"ETag", "\"v1\""}};
    reply.honourRanges = c.honour;
    server.Answer("/file", reply);
    // Written anew for each case, because the case before left the complete 10000 bytes in it.
    auto partial = dir.Write("file.partial", body.substr(0, 4000));
    // The server keeps the requests of earlier cases, so the check below counts from here.
    size_t before = server.RequestsTo("/file").size();
    auto request = WebRequest::Get(server.Url("/file"));
    request->SetPartialFile(partial, c.validator);
    request->Send();
    ASSERT_TRUE(Finish(*request));
    EXPECT_FALSE(request->IsNetworkError()) << request->GetError();
    EXPECT_EQ(request->GetResumedFrom(), c.resumed ? 4000u : 0u);
    // Counts only what this answer brought: 10000 - 4000 = 6000 bytes when resumed, the whole body
    // otherwise.
    EXPECT_EQ(request->GetDownloadedBytes(), c.resumed ? 6000u : 10000u);
    // The server sent the name as ETag, so the lookup ignores case.
    EXPECT_EQ(request->GetResponseHeader("etag"), "\"v1\"");
    EXPECT_TRUE(dir.Read("file.partial") == body);
    auto asked = server.RequestsTo("/file");
    ASSERT_EQ(asked.size(), before + 1);
    // Without a validator there is no way to tell whether the kept bytes belong to the same
    // version, so no range is requested at all.
    EXPECT_EQ(asked.back().Header("Range"), c.validator.empty() ? "" : "bytes=4000-");
  }
}

// The file observer sees the file as it ends up, a continued file's first bytes included, on
// the thread that writes it; the body observer sees only the answer, on the caller's thread.
TEST_F(WebRequestTest, AFileObserverSeesTheWholeFileOffTheMainThread) {
  // The body has 3145739 bytes and the kept part 1048581. Neither is a whole number of KiB, so a
  // last incomplete block has to be handled too.
  const std::string body = Pattern(3 * 1024 * 1024 + 11);
  const size_t kept = 1024 * 1024 + 5;
  struct Case {
    const char* name;
    bool partial;  // a partial file holding the first `kept` bytes, else a download file
    bool honour;   // the server answers ranges
  };
  const Case cases[] = {
      {"continued partial file", true, true},
      {"partial file started over", true, false},
      {"download file", false, true},
  };
  Testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer::Reply reply;
    reply.body = body;
    reply.headers = {{"ETag", "\"v1\""}};
    reply.honourRanges = c.honour;
    server.Answer("/file", reply);
    auto request = WebRequest::Get(server.Url("/file"));
    if (c.partial) {
      request->SetPartialFile(dir.Write("file.partial", body.substr(0, kept)), "\"v1\"");
    } else {
      request->SetDownloadFile(dir / "file.partial");
    }
    const auto main = std::this_thread::get_id();
    std::string observed, answered;
    // Both start as true and turn false for good at the first call on the test's own thread. The
    // content checks below make sure the observers were called at all.
    bool offMain = true, bodyOffMain = true;
    request->SetFileObserver([&](const uint8_t* data, size_t size) {
      offMain = offMain && std::this_thread::get_id() != main;
      observed.append(reinterpret_cast<const char*>(data), size);
    });
    request->SetBodyObserver([&](const uint8_t* data, size_t size) {
      bodyOffMain = bodyOffMain && std::this_thread::get_id() != main;
      answered.append(reinterpret_cast<const char*>(data), size);
    });
    request->Send();
    ASSERT_TRUE(Finish(*request));
    EXPECT_FALSE(request->IsNetworkError()) << request->GetError();
    // Continuing takes both a partial file and a server that answers ranges. The download file
    // case has the second but nothing to continue from.
    const bool resumed = c.partial && c.honour;
    EXPECT_EQ(request->GetResumedFrom(), resumed ? kept : 0u);
    EXPECT_TRUE(dir.Read("file.partial") == body);
    EXPECT_TRUE(observed == body) << observed.size() << " bytes observed";
    // When resumed, the two observers differ by the kept bytes: the file observer gets all
    // 3145739, the body observer only the 2097158 that were sent. A checksum of the finished file
    // therefore belongs in the file observer.
    EXPECT_TRUE(answered == (resumed ? body.substr(kept) : body)) << answered.size() << " bytes answered";
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(bodyOffMain);
  }
}
