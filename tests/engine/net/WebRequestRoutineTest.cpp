/*
 * Shows that a coroutine on a scene component can wait for a web request while only the world is
 * stepped. The routine sends, suspends, and resumes once the answer is in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/WebRequest.h"
#include "engine/scene/World.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace Engine;

namespace {

struct Fetcher : Behaviour {
  static constexpr std::string_view TypeName = "Fetcher";
  std::string url;
  std::string text;
  bool done = false;
  Routine Fetch() {
    auto request = WebRequest::Get(url);
    request->Send();
    co_await request;
    // The text is stored before the flag is raised, so whoever sees done can read it.
    text = request->GetText();
    done = true;
  }
};

// The frame loop moves requests on by itself: a routine just waits on one.
TEST(WebRequestRoutine, ARoutineWaitsOnARequestWithoutPollingByHand) {
  Testing::LoopbackHttpServer server;
  server.Start();
  server.Answer("/hello", 200, "hi there");
  auto* fetcher = SceneObject::Create("f")->AddComponent<Fetcher>();
  fetcher->url = server.Url("/hello");
  fetcher->StartRoutine(fetcher->Fetch());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // PollAll is deliberately absent: if Step did not advance requests, this would run into the
  // deadline.
  while (!fetcher->done && std::chrono::steady_clock::now() < deadline) {
    World::Current().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(fetcher->done);
  EXPECT_EQ(fetcher->text, "hi there");
}

}  // namespace
