/*
 * Drives the network facade from Lua against a local test server and checks both sides of the
 * binding: what the script receives and what the server or the C++ objects saw. Transfers finish
 * later, so the scripts store results in globals and the tests pump until those globals are set
 * before comparing. The later tests set a memory limit on the script domain and check that
 * downloaded textures and answers are charged to it, with a transfer over the limit ending in its
 * fail callback.
 */
#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/net/Url.h"
#include "engine/platform/Paths.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "shell/app/NetBindings.h"
#include "shell/app/Register.h"
#include "shell/net/NetWorkEncryption.h"
#include "tests/shell/net/NetworkFixture.h"
#include "tests/support/LuaQuoted.h"

namespace {

using Testing::LuaQuoted;

using Testing::NetworkTest;
using Vestan::Network;
using Vestan::NetWorkEncryption;

// Adds a script domain with the bindings installed to the network fixture. The domain is a member
// of the derived class, so it is destroyed before the members of the base fixture.
class NetBindingsTest : public NetworkTest {
 protected:
  void SetUp() override {
    // The base setup runs first, because what follows builds on the fixture it prepares.
    NetworkTest::SetUp();
    // Script file names resolve in the app home's data folder.
    Engine::Paths::SetHome(dir.path());
    App::Register::Base(domain);
    App::NetBindings::Install(domain);
  }
  void Run(const std::string& code) { domain.Run(code, "test"); }
  template <class T>
  T Global(const std::string& name) {
    return domain.Run("return " + name, "probe").As<T>();
  }
  // Tests for nil and not for truth, so a global holding false counts as present. The waits rely
  // on this to see whether a callback has run.
  bool Has(const std::string& name) { return domain.Run("return " + name + " ~= nil", "probe").As<bool>(); }

  Engine::ScriptDomain domain;
};

TEST_F(NetBindingsTest, TheScriptReachesEveryTransfer) {
  server.Answer("/api", 200, "{\"ok\":true}");
  // Three bytes with a zero in the middle: the script must see a length of 3, which fails if the
  // answer is cut at the zero.
  server.Answer("/blob", 200, std::string("a\0b", 3));
  server.Answer("/gone", 404, "");
  server.Answer("/upload", 200, "stored");
  server.Answer("/custom", 200, "custom");
  Engine::Texture2D picture(3, 2);
  auto png = picture.EncodeToPNG();
  auto pictureFile = dir.Write("data/face.png", std::string(png.begin(), png.end()));
  // Lies in the data folder under the fixture's home, so the script can upload it by the bare name
  // 'shot.png'. The picture above is loaded by its full path instead.
  dir.Write("data/shot.png", "shot");
  // Fixes the random draw at 0 so the scrambled body can be predicted.
  NetWorkEncryption::SetRangeDraw([](int32_t, int32_t) { return 0; });

  Run("net = Vestan.Network.SharedNetwork()\n"
      "same = (net == Vestan.Network.SharedNetwork())\n"
      "defaultTimeout = net.requestTimeout\n"
      "net.requestTimeout = 12\n"
      "noEncryption = (net.encryption == nil)\n"
      "local enc = Vestan.NetWorkEncryption()\n"
      "net.encryption = enc\n"
      "local keys = {}\n"
      "for r = 1, 9 do keys[r] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1} end\n"
      "enc.keys = keys\n"  // set after handing it over: the facade sees the same scrambler
      "net:Post(" +
      LuaQuoted(server.Url("/api")) +
      ", 'bcd', function(t) posted = t end, nil, 5, true)\n"
      "net:Load(" +
      LuaQuoted(server.Url("/blob")) +
      ", function(b) loaded = #b end, nil)\n"
      "net:Load(" +
      LuaQuoted(server.Url("/gone")) +
      ", nil, function(e) failed = e end)\n"
      "net:LoadTexture(" +
      LuaQuoted(pictureFile.string()) +
      ", function(t) picture = t.name end, nil)\n"
      "net:Upload(" +
      LuaQuoted(server.Url("/upload")) +
      ", 'shot.png', function(t) uploaded = t end, nil)\n"
      "local request = Engine.WebRequest.Post(" +
      LuaQuoted(server.Url("/custom")) +
      ", 'raw', 'text/plain')\n"
      "request:SetRequestHeader('X-Game', 'tavro')\n"
      "net:Send(request, function(t) sent = t .. ':' .. request.responseCode end, nil)\n");

  // The six transfers may finish in any order, so the wait is for the whole set and not for the
  // last one started.
  ASSERT_TRUE(RunUntil([&] {
    return Has("posted") && Has("loaded") && Has("failed") && Has("picture") && Has("uploaded") && Has("sent");
  })) << log->All();
  EXPECT_TRUE(Global<bool>("same"));
  EXPECT_EQ(Global<int>("defaultTimeout"), 30);
  // The script changed its facade and the change shows on the fixture's network, so both are the
  // same object.
  EXPECT_EQ(network->requestTimeout, 12);
  EXPECT_TRUE(Global<bool>("noEncryption"));
  ASSERT_NE(network->encryption, nullptr);
  EXPECT_TRUE(network->encryption->keys.has_value());

  EXPECT_EQ(Global<std::string>("posted"), "{\"ok\":true}");
  // The draw leads the body as a digit and each byte is lowered by its key value. With draw 0 and
  // keys of 1, 'bcd' becomes "0abc".
  EXPECT_EQ(server.RequestsTo("/api")[0].body, "0abc");
  EXPECT_EQ(Global<int>("loaded"), 3);
  EXPECT_EQ(Global<std::string>("failed"), "HTTP/1.1 404 Not Found");
  // A texture loaded from a plain path is named by the file URL made from that path.
  EXPECT_EQ(Global<std::string>("picture"), Engine::Url::FromPath(pictureFile.string()));
  EXPECT_EQ(Global<std::string>("uploaded"), "stored");
  // The uploaded content is the text "shot", not a real PNG, so the type has to come from the file
  // name.
  EXPECT_EQ(server.RequestsTo("/upload")[0].files.at(0).contentType, "image/png");
  EXPECT_EQ(Global<std::string>("sent"), "custom:200");
  EXPECT_EQ(server.RequestsTo("/custom")[0].Header("X-Game"), "tavro");
  EXPECT_EQ(server.RequestsTo("/custom")[0].body, "raw");
}

TEST_F(NetBindingsTest, TheScramblerAndItsAbsenceCrossAsTheScriptExpects) {
  // With draw 8 and keys of 2, 'cde' is lowered to 'abc' behind the digit 8. Without keys, or for
  // an empty text, the script gets nil and not an empty string.
  NetWorkEncryption::SetRangeDraw([](int32_t, int32_t) { return 8; });
  Run("local enc = Vestan.NetWorkEncryption()\n"
      "before = enc:GetBytes('abc')\n"
      "local keys = {}\n"
      "for r = 1, 9 do keys[r] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2} end\n"
      "enc.keys = keys\n"
      "after = enc:GetBytes('cde')\n"
      "empty = enc:GetBytes('')\n"
      "rows = #enc.keys\n"
      "local net = Vestan.Network.SharedNetwork()\n"
      "net.encryption = enc\n"
      "net.encryption = nil\n"
      "cleared = (net.encryption == nil)\n");
  EXPECT_FALSE(Has("before"));
  EXPECT_EQ(Global<std::string>("after"), "8abc");
  EXPECT_FALSE(Has("empty"));
  EXPECT_EQ(Global<int>("rows"), 9);
  EXPECT_TRUE(Global<bool>("cleared"));
  // Assigning nil in Lua must clear the C++ pointer, not just the script's view of it.
  EXPECT_EQ(network->encryption, nullptr);
}

TEST_F(NetBindingsTest, AThrowingScriptCallbackIsLoggedByChief) {
  server.Answer("/api", 200, "answer");
  Run("Vestan.Network.SharedNetwork():Post(" + LuaQuoted(server.Url("/api")) +
      ", nil, function(t) error('script fault on ' .. t) end, nil, 0, false)\n");
  // One failure gives two error entries, the invoke error carrying the answer and the script's own
  // message, so the wait is for both.
  ASSERT_TRUE(RunUntil([&] { return log->Count(Engine::LogLevel::Error) >= 2; }));
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "Invoke(1) ERROR!\nanswer"));
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "script fault on answer")) << log->All();
}

// A downloaded texture is given to the script as every texture made for it is: the engine holds
// it until the unused-asset sweep (the script may drop its handle meanwhile), and its pixels count
// against the script's memory cap; one over the cap reaches fail, not success.
TEST_F(NetBindingsTest, ADownloadedTextureIsHeldAndChargedLikeEveryTextureMadeForTheScript) {
  Engine::Texture2D small(64, 32), large(1024, 1024);
  auto smallPng = small.EncodeToPNG(), largePng = large.EncodeToPNG();
  server.Answer("/small.png", 200, std::string(smallPng.begin(), smallPng.end()));
  server.Answer("/large.png", 200, std::string(largePng.begin(), largePng.end()));
  // Taken after the two local textures are made, so the later difference of one counts only the
  // downloaded texture.
  size_t tracked = Engine::Resources::LoadedAssetCount();
  // Leaves 2 MiB of room above current use. At 4 bytes a pixel the small texture needs 64 * 32 * 4
  // = 8192 bytes and fits, while the large one needs 4 MiB and does not.
  domain.SetMemoryLimit(domain.Budget().MemoryInUse() + (size_t(2) << 20));

  Run("local net = Vestan.Network.SharedNetwork()\n"
      "net:LoadTexture(" +
      LuaQuoted(server.Url("/small.png")) +
      ", function(t) held = t end, nil)\n"
      "net:LoadTexture(" +
      LuaQuoted(server.Url("/large.png")) + ", function(t) large = t end, function(e) failed = e end)\n");
  ASSERT_TRUE(RunUntil([&] { return Has("held") && Has("failed"); })) << log->All();
  EXPECT_FALSE(Has("large"));
  EXPECT_NE(Global<std::string>("failed").find("not enough memory for a 1024 x 1024 texture"), std::string::npos)
      << Global<std::string>("failed");

  // Held weakly so that the test itself does not keep the texture alive; a shared pointer here
  // would hide whether the engine lets go.
  std::weak_ptr<Engine::Texture2D> texture =
      domain.Run("return held", "probe").As<std::shared_ptr<Engine::Texture2D>>();
  ASSERT_FALSE(texture.expired());
  EXPECT_EQ(texture.lock()->ChargedBytes(), 64u * 32 * 4);
  EXPECT_EQ(Engine::Resources::LoadedAssetCount(), tracked + 1);
  // Drops the script's handle and collects it, which leaves the engine as the remaining owner
  // until the sweep.
  Run("held = nil collectgarbage()");
  EXPECT_FALSE(texture.expired()) << "the engine holds it until the sweep";
  Engine::Resources::UnloadUnusedAssets();
  EXPECT_TRUE(texture.expired());
}

// The answers of the script's transfers count against its cap while held in memory: one larger
// than the room left fails the transfer, whichever way the script made it.
TEST_F(NetBindingsTest, AnAnswerLargerThanTheScriptsMemoryCapFailsItsTransfer) {
  // The answer is 3 MiB against 2 MiB of room, so it cannot fit whatever else the script holds.
  server.Answer("/big", 200, std::string(size_t(3) << 20, 'x'));
  server.Answer("/fits", 200, std::string(1000, 'y'));
  size_t base = domain.Budget().MemoryInUse();
  domain.SetMemoryLimit(base + (size_t(2) << 20));
  struct Case {
    const char* name;
    std::string start;  // ends in failed = the error text
  } cases[] = {
      {"Load", "net:Load(URL, nil, function(e) failed = e end)"},
      {"Post", "net:Post(URL, 'x', nil, function(e) failed = e end, 0, false)"},
      {"a request sent", "net:Send(Engine.WebRequest.Get(URL), nil, function(e) failed = e end)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string start = c.start;
    // Replaces just the first "URL", so a start text must contain it exactly once.
    start.replace(start.find("URL"), 3, LuaQuoted(server.Url("/big")));
    // Clears the previous error first; otherwise the wait would end at once on the old text.
    Run("failed = nil\nlocal net = Vestan.Network.SharedNetwork()\n" + start);
    ASSERT_TRUE(RunUntil([&] { return Has("failed"); })) << log->All();
    EXPECT_NE(Global<std::string>("failed").find("not enough memory for the answer of " + server.Url("/big")),
              std::string::npos)
        << Global<std::string>("failed");
    Run("failed = nil collectgarbage()");
    // Use must fall below base plus 1 MiB after collection, which a 3 MiB answer still being
    // charged would exceed.
    EXPECT_LT(domain.Budget().MemoryInUse(), base + (size_t(1) << 20)) << "the failed answer is given back";
  }
  // The limit is still in force here, so this also shows that the failed transfers did not use up
  // the room for a small answer.
  Run("Vestan.Network.SharedNetwork():Load(" + LuaQuoted(server.Url("/fits")) + ", function(b) got = #b end, nil)");
  ASSERT_TRUE(RunUntil([&] { return Has("got"); })) << log->All();
  EXPECT_EQ(Global<int>("got"), 1000);
}

// Calling the class makes a separate facade on its own scene object, while SharedNetwork keeps
// returning the common one.
TEST_F(NetBindingsTest, TheConstructorMakesAFacadeOfItsOwn) {
  Run("own = Vestan.Network()\n"
      "differs = (own ~= Vestan.Network.SharedNetwork())\n"
      "ownName = own.gameObject.name\n");
  EXPECT_TRUE(Global<bool>("differs"));
  EXPECT_EQ(Global<std::string>("ownName"), "Network");
}

}  // namespace
