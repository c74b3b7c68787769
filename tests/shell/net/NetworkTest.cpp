/*
 * Drives the Network facade against a loopback HTTP server and files written under the fixture's
 * directory. A test gives the server an answer for a path, starts an operation on `network` with
 * callbacks taken from an Outcome, and runs frames through Finish or RunUntil until a callback has
 * arrived. It then compares three records: what the Outcome collected, what the log captured and
 * what the server received. The facade, server and log are shared by the loops inside a test, so
 * those loops use fresh paths, reset settings or count from a noted start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/assets/Resources.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Error.h"
#include "engine/net/Url.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/SceneObject.h"
#include "shell/net/NetWorkEncryption.h"
#include "tests/shell/net/NetworkFixture.h"

namespace {

using Engine::LogLevel;
using Engine::WebRequest;
using Testing::LoopbackHttpServer;
using Testing::NetworkTest;
using Testing::Outcome;
using Vestan::Network;
using Vestan::NetWorkEncryption;

// Level and text must both match in full; an entry that merely contains the text does not count.
// Passing a failure text taken from an Outcome therefore shows that the log and the callback got
// the same string.
bool HasLine(const Engine::CaptureLogSink& log, LogLevel level, const std::string& text) {
  for (const auto& entry : log.entries) {
    if (entry.level == level && entry.text == text) return true;
  }
  return false;
}

// A picture whose pixels tell their place: red grows to the right, green upwards.
std::string MakePng(int width, int height) {
  Engine::Texture2D texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by the last index makes the far edge exactly 1: in a 4 by 3 picture x = 3 gives
      // red 3/3 = 1 and y = 1 gives green 1/2 = 0.5. Both sides must be at least 2, since a side
      // of 1 would compute 0/0.
      texture.SetPixel(x, y, Engine::Color{x / float(width - 1), y / float(height - 1), 0.5f, 1.0f});
    }
  }
  auto png = texture.EncodeToPNG();
  return {png.begin(), png.end()};
}

// Returns the reply by value so that a test can still change its delay, drop or truncation fields
// before handing it to the server.
LoopbackHttpServer::Reply Answer(int status, std::string body, std::string contentType = "text/plain") {
  LoopbackHttpServer::Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

// The status stays 200, so a request that fails on such a path failed through waiting and not
// through the answer itself.
LoopbackHttpServer::Reply Delayed(double seconds, std::string body = "late") {
  auto reply = Answer(200, std::move(body));
  reply.delaySeconds = seconds;
  return reply;
}

// Nine rows with the same ten keys: whichever row is drawn, the scrambled text differs only in its
// leading row digit, which keeps the expected body easy to compute by hand.
NetWorkEncryption::KeyTable KeysOneToTen() {
  NetWorkEncryption::KeyTable table(9);
  for (auto& row : table) {
    for (int k = 1; k <= 10; ++k) row.push_back(k);
  }
  return table;
}

// --- the shared instance -------------------------------------------------------------------

// Destroys the shared facade in its update and asks for it again.
struct NetworkDestroyer : Engine::Behaviour {
  static constexpr std::string_view TypeName = "NetworkDestroyer";
  // Holds what SharedNetwork returned right after the destroy. The test runs a single frame; a
  // second one would destroy that new facade as well and overwrite this pointer.
  Network* during = nullptr;
  void Update() override {
    Engine::Destroy(Network::SharedNetwork()->GetSceneObject());
    during = Network::SharedNetwork();
  }
};

TEST_F(NetworkTest, SharedNetworkIsOnePersistentObjectMadeAgainAfterItIsDestroyed) {
  Network* first = Network::SharedNetwork();
  EXPECT_EQ(first, network);
  EXPECT_EQ(Network::SharedNetwork(), first);
  EXPECT_EQ(Network::inst.Get(), first);
  Engine::SceneObject* object = first->GetSceneObject();
  EXPECT_EQ(object->GetName(), "Network");
  EXPECT_EQ(object->GetScene(), &Engine::World::Current().PersistentScene());
  EXPECT_EQ(first->requestTimeout, 30);
  EXPECT_EQ(first->encryption, nullptr);

  // Taken before the destroy because `first` must not be dereferenced afterwards. Ids are compared
  // instead of addresses, as a new object may be given the memory of the old one.
  int32_t firstId = first->GetInstanceID();
  Engine::Destroy(object);  // outside a frame: at once
  EXPECT_FALSE(Network::inst);
  Network* second = Network::SharedNetwork();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetInstanceID(), firstId);
  EXPECT_EQ(second->GetSceneObject()->GetName(), "Network");
  EXPECT_EQ(Network::SharedNetwork(), second);

  // Destroyed during a frame, the doomed facade is not handed out for the rest of that frame.
  auto* destroyer = Engine::SceneObject::Create("d")->AddComponent<NetworkDestroyer>();
  Engine::World::Current().Step();
  EXPECT_NE(destroyer->during, second);
  ASSERT_TRUE(Network::inst);
  EXPECT_EQ(Network::inst.Get(), destroyer->during);
}

// --- posts ---------------------------------------------------------------------------------

TEST_F(NetworkTest, PostSendsPlainOrScrambledJsonBodies) {
  // Mixes ASCII with two-byte characters in both a key and a value, so that the pass-through
  // branch is met in the middle of the text and the key position has to survive it.
  const std::string json = "{\"id\":7,\"n\xC3\xA9v\":\"\xC3\xA9t\xC3\xA9\",\"list\":[1,2,3]}";
  // Row 4 is drawn; every row holds 1..10, so each code unit below 128 drops by its key position
  // plus one, and the others (the UTF-8 bytes of "é") pass unchanged without using a key.
  std::string scrambled = "4";
  // Position in the row of ten keys. The text starts with '{' (123), which loses 1 and becomes
  // 'z'; the quote (34) loses 2 and becomes a space; 'i' (105) loses 3 and becomes 'f'. The body
  // thus begins "4z f". The tenth scrambled unit loses 10, after which the position wraps to 0.
  int k = 0;
  for (char c : json) {
    // Where char is signed, 0xC3 would be negative and pass the test below as less than 128; the
    // unsigned cast sends it to the other branch.
    auto byte = static_cast<uint8_t>(c);
    if (byte < 128) {
      scrambled += static_cast<char>(byte - (k + 1));
      k = (k + 1) % 10;
    } else {
      scrambled += c;
    }
  }
  // Replaces the random choice of a row with a fixed 4, without which the expected body could not
  // be written down beforehand.
  NetWorkEncryption::SetRangeDraw([](int32_t, int32_t) { return 4; });

  struct Case {
    std::string name;
    // Absent data and empty text are different cases: the first goes out form-encoded, the second
    // as JSON with an empty body.
    std::optional<std::string> postData;
    bool withEncryption;
    bool withKeys;
    bool enable;
    std::string body;
    std::string contentType;
  };
  // Scrambling takes both an encryption object and the enable flag; with one of them missing the
  // JSON goes out as it is. An encryption without keys yields an empty body, not the plain text,
  // and empty text stays empty without even a row digit.
  const std::vector<Case> cases = {
      {"plain", json, false, false, false, json, "application/json"},
      {"asked to scramble without an encryption", json, false, false, true, json, "application/json"},
      {"an encryption not asked for", json, true, true, false, json, "application/json"},
      {"scrambled", json, true, true, true, scrambled, "application/json"},
      {"an encryption without keys gives nothing", json, true, false, true, "", "application/json"},
      {"empty text, plain", std::string(), false, false, false, "", "application/json"},
      {"empty text, scrambled", std::string(), true, true, true, "", "application/json"},
      {"no data: the plain POST", std::nullopt, true, true, true, "", "application/x-www-form-urlencoded"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string path = "/api/" + std::to_string(i);
    server.Answer(path, 200, "{\"ok\":" + std::to_string(i) + "}");
    // The facade lives through the whole loop, so the encryption of the previous case has to be
    // cleared or it would leak into this one.
    network->encryption = nullptr;
    if (c.withEncryption) {
      network->encryption = std::make_shared<NetWorkEncryption>();
      if (c.withKeys) network->encryption->keys = KeysOneToTen();
    }
    Outcome outcome;
    network->Post(server.Url(path), c.postData, outcome.Text(), outcome.Fail(), 10, c.enable);
    ASSERT_TRUE(Finish(outcome));
    Settle();
    // The answer carries the case's index, so a text delivered to the wrong request would show up
    // here.
    ASSERT_EQ(outcome.texts, std::vector<std::string>{"{\"ok\":" + std::to_string(i) + "}"});
    EXPECT_TRUE(outcome.failures.empty());

    auto received = server.RequestsTo(path);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, c.body);
    EXPECT_EQ(received[0].Header("Content-Type"), c.contentType);
  }
}

TEST_F(NetworkTest, TimeOutsFollowTheirOwnSettings) {
  network->requestTimeout = 1;
  for (const char* path : {"/slow-post", "/slow-post-no-limit", "/slow-load", "/slow-upload"}) {
    // The std::string makes this a comparison of contents; two char pointers would be compared by
    // address. The unlimited post is answered after 2 seconds, past the 1 second setting it has to
    // ignore, while the others would need 3.
    server.Answer(path, Delayed(path == std::string("/slow-post-no-limit") ? 2.0 : 3.0));
  }
  auto file = dir.Write("photo.png", "bytes");

  Outcome timedOutPost, patientPost, timedOutLoad, timedOutUpload;
  network->Post(server.Url("/slow-post"), "{}", timedOutPost.Text(), timedOutPost.Fail(), 1, false);
  // Post takes its own time-out; 0 is none even though requestTimeout is 1.
  network->Post(server.Url("/slow-post-no-limit"), "{}", patientPost.Text(), patientPost.Fail(), 0, false);
  network->Load(server.Url("/slow-load"), timedOutLoad.Bytes(), timedOutLoad.Fail());
  network->Upload(server.Url("/slow-upload"), file.string(), timedOutUpload.Text(), timedOutUpload.Fail());
  // The four transfers run side by side, so the wait is about as long as the slowest of them and
  // not the sum.
  ASSERT_TRUE(RunUntil(
      [&] { return timedOutPost.Calls() && patientPost.Calls() && timedOutLoad.Calls() && timedOutUpload.Calls(); }));

  EXPECT_EQ(patientPost.texts, std::vector<std::string>{"late"});
  for (const Outcome* o : {&timedOutPost, &timedOutLoad, &timedOutUpload}) {
    ASSERT_EQ(o->failures.size(), 1u);
    EXPECT_NE(o->failures[0].find("timed out"), std::string::npos) << o->failures[0];
    EXPECT_TRUE(HasLine(*log, LogLevel::Warning, o->failures[0]));
    EXPECT_EQ(o->Calls(), 1u);
  }
}

// --- failures ------------------------------------------------------------------------------

TEST_F(NetworkTest, HttpErrorsAndBrokenAnswersReachFailOnceWithAWarning) {
  struct Fault {
    std::string name;
    LoopbackHttpServer::Reply reply;
    std::string error;  // empty: any transfer error
  };
  auto dropped = Answer(200, "never");
  dropped.drop = true;
  // The status is 200 and 100 of the 5000 bytes arrive, yet this has to count as a failure: a
  // partial body must not reach the success callback.
  auto truncated = Answer(200, std::string(5000, 'x'));
  truncated.truncateAt = 100;
  const std::vector<Fault> faults = {
      {"not found with a body", Answer(404, "missing, but here is a body"), "HTTP/1.1 404 Not Found"},
      {"server error", Answer(503, "busy"), "HTTP/1.1 503 Service Unavailable"},
      {"dropped connection", dropped, ""},
      {"truncated body", truncated, ""},
  };

  // The file has to exist, since an unreadable one makes Upload fail before it contacts the server
  // and the faults below would not be exercised.
  auto upload = dir.Write("a.png", "png bytes");
  struct Operation {
    std::string name;
    std::function<void(Network&, const std::string&, Outcome&)> start;
  };
  // Wraps the operations in one signature so that the loops below can pair them with the faults: 4
  // faults times 6 operations give 24 transfers, each on a path of its own.
  const std::vector<Operation> operations = {
      {"Post",
       [](Network& n, const std::string& url, Outcome& o) { n.Post(url, "{}", o.Text(), o.Fail(), 10, false); }},
      {"Post without data", [](Network& n, const std::string& url,
                               Outcome& o) { n.Post(url, std::nullopt, o.Text(), o.Fail(), 10, false); }},
      {"Send",
       [](Network& n, const std::string& url, Outcome& o) { n.Send(WebRequest::Get(url), o.Text(), o.Fail()); }},
      {"Load", [](Network& n, const std::string& url, Outcome& o) { n.Load(url, o.Bytes(), o.Fail()); }},
      {"LoadTexture",
       [](Network& n, const std::string& url, Outcome& o) { n.LoadTexture(url, o.Texture(), o.Fail()); }},
      {"Upload", [upload](Network& n, const std::string& url,
                          Outcome& o) { n.Upload(url, upload.string(), o.Text(), o.Fail()); }},
  };

  int route = 0;
  for (const auto& fault : faults) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(operation.name + ", " + fault.name);
      std::string path = "/fault/" + std::to_string(++route);
      server.Answer(path, fault.reply);
      // The log keeps growing across the pairs, so the check further down is on the increase,
      // which must be exactly one warning.
      size_t warnings = log->Count(LogLevel::Warning);
      Outcome outcome;
      operation.start(*network, server.Url(path), outcome);
      ASSERT_TRUE(Finish(outcome));
      Settle();
      ASSERT_EQ(outcome.failures.size(), 1u);
      EXPECT_EQ(outcome.Calls(), 1u);  // success is not called, not even with the 404's body
      // The wording of a transfer error is left open; it only has to be non-empty. For an HTTP
      // error the text must be the exact status line, without the body.
      if (fault.error.empty()) {
        EXPECT_FALSE(outcome.failures[0].empty());
      } else {
        EXPECT_EQ(outcome.failures[0], fault.error);
      }
      EXPECT_EQ(log->Count(LogLevel::Warning), warnings + 1);
      EXPECT_EQ(log->entries.back().level, LogLevel::Warning);
      EXPECT_EQ(log->entries.back().text, outcome.failures[0]);
    }
  }
}

TEST_F(NetworkTest, AThrowingCallbackIsLoggedAndTheFacadeGoesOn) {
  server.Answer("/ok", 200, "fine");
  server.Answer("/gone", 404, "");
  Outcome other;
  // Takes a string by value, which fits both roles it is given below: the success callback of a
  // text request and the failure callback of a load.
  auto throwing = [](std::string) { throw std::runtime_error("the script broke"); };
  network->Post(server.Url("/ok"), "{}", throwing, other.Fail(), 10, false);
  network->Load(server.Url("/gone"), other.Bytes(), throwing);
  network->Load(server.Url("/ok"), other.Bytes(), other.Fail());  // in flight beside them
  // Two callbacks throw, and each leaves two error lines: one with the argument it was called
  // with, one with the exception's message. That makes the 4 awaited here, next to the one
  // undisturbed load.
  ASSERT_TRUE(RunUntil([&] { return other.Calls() == 1 && log->Count(LogLevel::Error) == 4; }));
  Settle();

  EXPECT_TRUE(HasLine(*log, LogLevel::Error, "Invoke(1) ERROR!\nfine"));
  EXPECT_TRUE(HasLine(*log, LogLevel::Error, "Invoke(1) ERROR!\nHTTP/1.1 404 Not Found"));
  EXPECT_TRUE(HasLine(*log, LogLevel::Error, "the script broke"));
  EXPECT_TRUE(HasLine(*log, LogLevel::Warning, "HTTP/1.1 404 Not Found"));
  ASSERT_EQ(other.bytes.size(), 1u);
  EXPECT_EQ(AsText(other.bytes[0]), "fine");

  // A new request after the exceptions shows that they left the facade able to start and finish
  // transfers.
  Outcome after;
  network->Post(server.Url("/ok"), "{}", after.Text(), after.Fail(), 10, false);
  ASSERT_TRUE(Finish(after));
  EXPECT_EQ(after.texts, std::vector<std::string>{"fine"});
}

TEST_F(NetworkTest, AbsentCallbacksAreSkipped) {
  server.Answer("/ok", 200, "fine");
  server.Answer("/gone", 404, "");
  network->Post(server.Url("/ok"), "{}", nullptr, nullptr, 10, false);
  network->Load(server.Url("/gone"), nullptr, nullptr);
  // With no callbacks there is no Outcome to wait for, so the end is read from the server and the
  // in-flight count. Both conditions are needed: a count of 0 alone says nothing about whether the
  // requests ever arrived.
  ASSERT_TRUE(RunUntil([&] { return server.Requests().size() == 2 && WebRequest::InFlightCount() == 0; }));
  Settle();
  EXPECT_TRUE(HasLine(*log, LogLevel::Warning, "HTTP/1.1 404 Not Found"));
  EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST_F(NetworkTest, TransfersOfADestroyedFacadeEndWithoutCallbacks) {
  server.Answer("/slow", Delayed(0.5));
  Outcome outcome;
  network->Post(server.Url("/slow"), "{}", outcome.Text(), outcome.Fail(), 10, false);
  Engine::Destroy(network->GetSceneObject());
  // Checked before another frame runs: destroying the facade outside a frame takes effect at once,
  // and its transfer has to end with it.
  EXPECT_EQ(WebRequest::InFlightCount(), 0u);
  // The condition stays false on purpose, so this just lets time pass: 1 second, twice the
  // server's delay, in which a late answer could still have set off a callback.
  RunUntil([] { return false; }, 1.0);
  EXPECT_EQ(outcome.Calls(), 0u);
}

// --- requests built by the caller ----------------------------------------------------------

TEST_F(NetworkTest, SendDeliversTheTextOfARequestBuiltByTheCallerAndLetsItGo) {
  server.Answer("/custom", 200, "custom answer");
  std::shared_ptr<WebRequest> request = WebRequest::Post(server.Url("/custom"), {'h', 'i'}, "text/plain");
  request->SetRequestHeader("X-Game", "tavro");
  Outcome outcome;
  network->Send(request, outcome.Text(), outcome.Fail());
  ASSERT_TRUE(Finish(outcome));
  EXPECT_EQ(outcome.texts, std::vector<std::string>{"custom answer"});
  EXPECT_EQ(request.use_count(), 1);  // the facade dropped its hold
  auto received = server.RequestsTo("/custom");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, "hi");
  EXPECT_EQ(received[0].Header("X-Game"), "tavro");
  EXPECT_EQ(received[0].Header("Content-Type"), "text/plain");

  // One the caller sent already is waited on, not sent twice.
  auto sent = std::shared_ptr<WebRequest>(WebRequest::Get(server.Url("/custom")));
  sent->Send();
  Outcome second;
  network->Send(sent, second.Text(), second.Fail());
  ASSERT_TRUE(Finish(second));
  EXPECT_EQ(second.texts, std::vector<std::string>{"custom answer"});
  EXPECT_EQ(server.RequestsTo("/custom").size(), 2u);

  // A null request is a caller's mistake and throws at the call instead of going through the
  // failure callback.
  EXPECT_THROW(network->Send(nullptr, outcome.Text(), outcome.Fail()), Engine::Error);
}

// --- loads ---------------------------------------------------------------------------------

TEST_F(NetworkTest, LoadGivesTheRawBytesOfAddressesFileAddressesAndPaths) {
  // The explicit length matters because the first byte is zero: built from the bare literal, the
  // string would end there and be empty. The zero bytes, the 0xFF and the line break would show
  // text handling on the way.
  std::string blob("\x00\x01\xff binary\r\n\x00 end", 16);
  server.Answer("/blob", Answer(200, blob, "application/octet-stream"));
  auto file = dir.Write("cache dir/blob.bin", blob);
  // The same content by HTTP, by file address and by bare path. The folder name has a space, so
  // the conversion to an address and back is tested too, and the query must not keep the server
  // from finding "/blob".
  const std::vector<std::string> uris = {server.Url("/blob?v=3"), Engine::Url::FromPath(file.string()), file.string()};
  for (const auto& uri : uris) {
    SCOPED_TRACE(uri);
    Outcome outcome;
    network->Load(uri, outcome.Bytes(), outcome.Fail());
    // Looked up before any frame is run for the transfer, so the line has to be written as the
    // load starts, with the address as the caller gave it.
    EXPECT_TRUE(HasLine(*log, LogLevel::Info, "WWW Request: " + uri));
    ASSERT_TRUE(Finish(outcome));
    Settle();
    ASSERT_EQ(outcome.bytes.size(), 1u);
    EXPECT_EQ(AsText(outcome.bytes[0]), blob);
    EXPECT_EQ(outcome.Calls(), 1u);
  }
  // One request for three loads: the two file forms are read without going to the server.
  ASSERT_EQ(server.RequestsTo("/blob").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/blob")[0].method, "GET");

  Outcome missing;
  network->Load((dir / "no such file").string(), missing.Bytes(), missing.Fail());
  ASSERT_TRUE(Finish(missing));
  ASSERT_EQ(missing.failures.size(), 1u);
  EXPECT_TRUE(HasLine(*log, LogLevel::Warning, missing.failures[0]));
}

TEST_F(NetworkTest, LoadTextureDecodesPicturesFromEveryKindOfAddress) {
  std::string png = MakePng(4, 3);
  server.Answer("/face.png", Answer(200, png, "image/png"));
  auto file = dir.Write("shipped/loading.png", png);
  const std::vector<std::string> uris = {server.Url("/face.png"), Engine::Url::FromPath(file.string()), file.string()};
  for (const auto& uri : uris) {
    SCOPED_TRACE(uri);
    Outcome outcome;
    network->LoadTexture(uri, outcome.Texture(), outcome.Fail());
    EXPECT_TRUE(HasLine(*log, LogLevel::Info, "WWW Request: " + uri));
    ASSERT_TRUE(Finish(outcome));
    Settle();
    ASSERT_EQ(outcome.textures.size(), 1u);
    EXPECT_EQ(outcome.Calls(), 1u);
    const auto& texture = outcome.textures[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 3);
    // The three corners fix the orientation: were the picture upside down, green at y = 2 would be
    // 0 instead of 1. The tolerance of 0.01 covers rounding to 8 bits, where one step is 1/255,
    // about 0.004.
    EXPECT_NEAR(texture->GetPixel(3, 0).r, 1.0f, 0.01f);
    EXPECT_NEAR(texture->GetPixel(0, 2).g, 1.0f, 0.01f);
    EXPECT_NEAR(texture->GetPixel(0, 0).r, 0.0f, 0.01f);
    // The texture is named after the address form of its source, so a bare path comes back
    // converted.
    EXPECT_EQ(texture->GetName(), Engine::Url::FromPathOrAddress(uri));
  }
}

// The network keeps no hold of its own: the caller decides (the script's bindings have the engine
// hold it until the sweep, as for every texture made for the script).
TEST_F(NetworkTest, ADownloadedPictureLivesWhileItsCallerHoldsIt) {
  server.Answer("/face.png", Answer(200, MakePng(2, 2), "image/png"));
  std::shared_ptr<Engine::Texture2D> kept;
  std::weak_ptr<Engine::Texture2D> seen;
  network->LoadTexture(
      server.Url("/face.png"), [&](std::shared_ptr<Engine::Texture2D> texture) { kept = texture; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return kept != nullptr; }));
  Settle();
  // A weak pointer watches the texture without keeping it alive. It is set after Settle, when the
  // finished transfer has had time to let go of its own reference.
  seen = kept;
  Engine::Resources::UnloadUnusedAssets();
  EXPECT_FALSE(seen.expired()) << "the caller's hold keeps it";
  // Expiry is expected right here with no further sweep, so `kept` must be the last owner.
  kept.reset();
  EXPECT_TRUE(seen.expired()) << "nothing else holds it";
}

TEST_F(NetworkTest, APictureThatDoesNotDecodeFails) {
  // Status and content type both promise a picture; the failure has to come from decoding the
  // bytes.
  server.Answer("/broken.png", Answer(200, "<html>not a picture</html>", "image/png"));
  auto empty = dir.Write("empty.png", "");
  Outcome broken, emptyFile;
  network->LoadTexture(server.Url("/broken.png"), broken.Texture(), broken.Fail());
  network->LoadTexture(empty.string(), emptyFile.Texture(), emptyFile.Fail());
  ASSERT_TRUE(RunUntil([&] { return broken.Calls() && emptyFile.Calls(); }));
  Settle();
  ASSERT_EQ(broken.failures.size(), 1u);
  // A search from position 0 that returns 0 is a prefix test. The part after the colon comes from
  // the decoder and is not pinned down.
  EXPECT_EQ(broken.failures[0].rfind("cannot decode the picture from " + server.Url("/broken.png") + ": ", 0), 0u)
      << broken.failures[0];
  EXPECT_TRUE(HasLine(*log, LogLevel::Warning, broken.failures[0]));
  ASSERT_EQ(emptyFile.failures.size(), 1u);
  EXPECT_NE(emptyFile.failures[0].find("no picture bytes"), std::string::npos) << emptyFile.failures[0];
  EXPECT_TRUE(broken.textures.empty());
  EXPECT_TRUE(emptyFile.textures.empty());
}

// --- uploads -------------------------------------------------------------------------------

TEST_F(NetworkTest, UploadSendsTheFileAsOneTypedFormSection) {
  server.Answer("/upload", 200, "stored");
  // Begins with the bytes of a JPEG and ends in a zero byte. The same content goes out under each
  // name below, so the section's type can only come from the extension, and the final zero would
  // be lost if the file were handled as a C string.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body" + std::string(1, '\0');
  struct Case {
    std::string fileName;
    std::string contentType;
  };
  const std::vector<Case> cases = {
      {"photo.jpg", "image/jpeg"},
      {"shot.png", "image/png"},
      {"PHOTO.JPG", "application/octet-stream"},  // the extension compares exactly
      {"shot.Png", "application/octet-stream"},
      {"photo.jpeg", "application/octet-stream"},  // a JPEG under another extension
      {"notes.txt", "application/octet-stream"},
      {"no extension", "application/octet-stream"},
      {"archive.png.zip", "application/octet-stream"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.fileName);
    auto file = dir.Write("uploads/" + std::to_string(i) + "/" + c.fileName, jpeg);
    Outcome outcome;
    network->Upload(server.Url("/upload"), file.string(), outcome.Text(), outcome.Fail());
    ASSERT_TRUE(Finish(outcome));
    EXPECT_EQ(outcome.texts, std::vector<std::string>{"stored"});

    auto received = server.RequestsTo("/upload");
    // The path is shared by the cases, so request number i + 1 is the one just made and stands
    // last.
    ASSERT_EQ(received.size(), i + 1);
    const auto& request = received.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "file");
    EXPECT_EQ(request.files[0].fileName, c.fileName);
    EXPECT_EQ(request.files[0].contentType, c.contentType);
    EXPECT_EQ(request.files[0].content, jpeg);
  }
}

TEST_F(NetworkTest, AnUnreadableUploadFailsWithoutARequest) {
  server.Answer("/upload", 200, "stored");
  std::filesystem::create_directories(dir / "a folder");
  // A missing file and a folder: the second exists, so checking for existence alone would not be
  // enough.
  for (const auto& file : {(dir / "missing.png").string(), (dir / "a folder").string()}) {
    SCOPED_TRACE(file);
    Outcome outcome;
    network->Upload(server.Url("/upload"), file, outcome.Text(), outcome.Fail());
    Settle();
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].rfind("cannot read " + file + ": ", 0), 0u) << outcome.failures[0];
    EXPECT_TRUE(HasLine(*log, LogLevel::Warning, outcome.failures[0]));
    EXPECT_EQ(outcome.Calls(), 1u);
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetworkTest, ManyTransfersRunAtOnce) {
  constexpr int kCount = 12;
  // Sized up front so that no Outcome moves while a running transfer's callbacks still write into
  // it.
  std::vector<Outcome> outcomes(kCount);
  for (int i = 0; i < kCount; ++i) {
    std::string path = "/item/" + std::to_string(i);
    // Later transfers are answered sooner: number 0 waits 0.44 seconds and number 11 waits 0.22.
    // Handing out results in the order of starting would therefore mix up the items.
    auto reply = Delayed(0.2 + 0.02 * (kCount - i), "item " + std::to_string(i));
    server.Answer(path, reply);
    network->Load(server.Url(path), outcomes[i].Bytes(), outcomes[i].Fail());
  }
  // Counted before a frame has run: the transfers are under way together, not queued one behind
  // another.
  EXPECT_EQ(WebRequest::InFlightCount(), static_cast<size_t>(kCount));
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& o : outcomes) {
      if (!o.Calls()) return false;
    }
    return true;
  }));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(outcomes[i].bytes.size(), 1u);
    EXPECT_EQ(AsText(outcomes[i].bytes[0]), "item " + std::to_string(i));
  }
}

}  // namespace
