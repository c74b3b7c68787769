/*
 * Exercises the loader's web cache end to end: an address is fetched from a loopback HTTP server
 * into a file at Loader::ToPath, and later calls are answered from that file. A test registers an
 * answer, starts a load with callbacks from Calls, then lets RunUntil step world frames until a
 * callback, a file or a log line shows up. It then compares the recorded callbacks, the cache
 * file, the log and the requests the server counted. LoadFromWeb returns true for a hit, with the
 * callback already run, and false when a download was started.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/store/PackedStore.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using Testing::LoopbackHttpServer;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;

// What the web cache's callbacks received.
struct Calls {
  std::vector<std::string> paths;
  std::vector<std::string> failures;
  std::vector<std::shared_ptr<Engine::Texture2D>> textures;
  std::vector<Engine::AssetBundle*> bundles;
  // Adds up all four lists, so a wait on Count() > 0 also ends when the wrong callback runs, and
  // the checks after it fail at once instead of at the deadline.
  size_t Count() const { return paths.size() + failures.size() + textures.size() + bundles.size(); }
  Loader::TextCallback Path() {
    // The lambda keeps a pointer to this Calls, so the object has to stay in place until the
    // transfer has ended.
    return [this](std::string p) { paths.push_back(std::move(p)); };
  }
  Loader::TextCallback Fail() {
    return [this](std::string e) { failures.push_back(std::move(e)); };
  }
};

// A loopback server and the content store (for the bundle form); frames run on the manual clock
// while the downloads move on in real time.
class WebCacheTest : public Testing::PackedStoreTest {
 protected:
  void SetUp() override {
    PackedStoreTest::SetUp();
    Write("App/Configs/notes.txt", "notes");
    Write("App/Activity/Summer/banner.txt", "summer sale");
    Mount({"App/Configs", {{"path", "App/Activity/Summer"}, {"web", true}}});
    server.Start();
    Loader::Init();
  }
  static bool RunUntil(const std::function<bool()>& done, double seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Engine::World::Current().Step();
      // The frame clock is manual, so without this pause the loop would spin through frames while
      // the download still needs real time.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  LoopbackHttpServer server;
};

TEST_F(WebCacheTest, AnUncachedAddressIsFetchedOnceThenServedFromTheFile) {
  server.Answer("/pics/a.png", 200, "picture bytes");
  // The answer is registered without the query, yet the whole address, query included, goes to
  // ToPath and to the load.
  const std::string uri = server.Url("/pics/a.png?v=2");
  const std::string file = Loader::ToPath(uri);
  Calls calls;
  EXPECT_FALSE(Loader::LoadFromWeb(uri, calls.Path(), calls.Fail()));
  EXPECT_EQ(calls.Count(), 0u);  // later
  ASSERT_TRUE(RunUntil([&] { return calls.Count() > 0; }));
  ASSERT_EQ(calls.paths, std::vector<std::string>{file});
  EXPECT_EQ(ReadFile(file), "picture bytes");

  EXPECT_TRUE(Loader::LoadFromWeb(uri, calls.Path(), calls.Fail()));
  ASSERT_EQ(calls.paths.size(), 2u);  // before returning
  EXPECT_EQ(calls.paths[1], file);
  EXPECT_TRUE(Loader::LoadFromWeb(uri, nullptr, nullptr));
  Engine::World::Current().Run(5);
  EXPECT_EQ(server.RequestsTo("/pics/a.png").size(), 1u);
  EXPECT_TRUE(calls.failures.empty());
}

TEST_F(WebCacheTest, WithoutCallbacksTheFileIsStillFetched) {
  server.Answer("/quiet.bin", 200, "quiet");
  const std::string uri = server.Url("/quiet.bin");
  EXPECT_FALSE(Loader::LoadFromWeb(uri, nullptr, nullptr));
  // With no callback to wait for, the file itself is the sign that the download ended.
  ASSERT_TRUE(RunUntil([&] { return fs::exists(Loader::ToPath(uri)); }));
  EXPECT_EQ(ReadFile(Loader::ToPath(uri)), "quiet");
}

TEST_F(WebCacheTest, AFailedDownloadCallsFailAndCachesNothing) {
  server.Answer("/gone.png", 404, "not here");
  const std::string uri = server.Url("/gone.png");
  Calls calls;
  EXPECT_FALSE(Loader::LoadFromWeb(uri, calls.Path(), calls.Fail()));
  ASSERT_TRUE(RunUntil([&] { return calls.Count() > 0; }));
  EXPECT_TRUE(calls.paths.empty());
  ASSERT_EQ(calls.failures.size(), 1u);
  EXPECT_FALSE(calls.failures[0].empty());
  EXPECT_FALSE(fs::exists(Loader::ToPath(uri)));
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, calls.failures[0])) << log_->All();
}

TEST_F(WebCacheTest, AFileThatCannotBeSavedIsLoggedAndNeitherCallbackRuns) {
  server.Answer("/blocked.png", 200, "bytes");
  const std::string uri = server.Url("/blocked.png");
  // The folder has a child, so it cannot be removed or replaced the way an empty one could.
  fs::create_directories(Loader::ToPath(uri) + "/in-the-way");  // a folder stands where the file goes
  Calls calls;
  EXPECT_FALSE(Loader::LoadFromWeb(uri, calls.Path(), calls.Fail()));
  // Neither callback is expected, so the error line is what ends the wait.
  ASSERT_TRUE(RunUntil([&] { return log_->Count(LogLevel::Error) > 0; }));
  Engine::World::Current().Run(5);
  EXPECT_EQ(calls.Count(), 0u);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "Invoke(1) ERROR!")) << log_->All();
}

TEST_F(WebCacheTest, PicturesBecomeTexturesAtOnceWhenCached) {
  server.Answer("/hero.png", 200, Png(5, 4));
  const std::string uri = server.Url("/hero.png");
  Calls calls;
  auto onTexture = [&](std::shared_ptr<Engine::Texture2D> t) { calls.textures.push_back(std::move(t)); };
  Loader::LoadTexture2DFromWeb(uri, onTexture, calls.Fail());
  EXPECT_EQ(calls.Count(), 0u);
  ASSERT_TRUE(RunUntil([&] { return calls.Count() > 0; }));
  ASSERT_EQ(calls.textures.size(), 1u);
  ASSERT_TRUE(calls.textures[0]);
  EXPECT_EQ(calls.textures[0]->width(), 5);

  Loader::LoadTexture2DFromWeb(uri, onTexture, calls.Fail());
  // No frame has run since the call, so the second texture was delivered before it returned.
  ASSERT_EQ(calls.textures.size(), 2u);
  EXPECT_EQ(calls.textures[1]->height(), 4);
  EXPECT_NE(calls.textures[1], calls.textures[0]);  // a new texture from the file
  EXPECT_EQ(server.RequestsTo("/hero.png").size(), 1u);
}

TEST_F(WebCacheTest, WebBundlesOpenFromTheirCacheFile) {
  server.Answer("/summer.bundle", 200, WebFile("app/activity/summer"));
  const std::string uri = server.Url("/summer.bundle");
  Calls calls;
  auto onBundle = [&](Engine::AssetBundle* b) { calls.bundles.push_back(b); };
  // The bundle is named here in mixed case, while its packed file and GetName() use lower case.
  EXPECT_FALSE(Loader::LoadFromWeb(uri, "App/Activity/Summer", onBundle, calls.Fail()));
  ASSERT_TRUE(RunUntil([&] { return calls.Count() > 0; }));
  ASSERT_EQ(calls.bundles.size(), 1u);
  ASSERT_TRUE(calls.bundles[0]);
  EXPECT_EQ(Loader::Load<Engine::TextAsset>("Activity/Summer/banner.txt")->text(), "summer sale");

  // Once the bundle is unloaded, the second load has to open it again, and the true result shows
  // that the cache file was used.
  AssetBundleLoader::Instance().UnLoad("app/activity/summer", false);
  EXPECT_TRUE(Loader::LoadFromWeb(uri, "App/Activity/Summer", onBundle, calls.Fail()));
  ASSERT_EQ(calls.bundles.size(), 2u);
  ASSERT_TRUE(calls.bundles[1]);
  EXPECT_EQ(calls.bundles[1]->GetName(), "app/activity/summer");
}

}  // namespace
