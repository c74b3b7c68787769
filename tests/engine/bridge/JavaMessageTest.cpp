/*
 * Checks how texts sent from Java reach script code: QueueMessage only stores a text, and a later
 * World step hands it to the one installed handler together with the scene object of that name.
 * The tests cover order, sending from several threads, objects that cannot receive, handlers that
 * throw, and texts that arrive before a handler or while one runs. Most of them install the
 * recording handler from BridgeTest, and those that need their own behaviour replace it with a
 * lambda.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/engine/bridge/BridgeTest.h"

using namespace Engine;

namespace {

class JavaMessages : public Testing::BridgeTest {};

TEST_F(JavaMessages, QueuedTextsReachTheHandlerOnceInTheOrderSent) {
  SceneObject::Create("Game");
  SceneObject::Create("Shop");
  RecordMessages();
  JavaBridge::QueueMessage("Game", "DispatchMessage", "one");
  JavaBridge::QueueMessage("Shop", "OnPaid", "");
  JavaBridge::QueueMessage("Game", "DispatchMessage", "three");
  EXPECT_TRUE(received.empty());

  World::Current().Step();
  EXPECT_EQ(received,
            (std::vector<Received>{
                {"Game", "DispatchMessage", "one"}, {"Shop", "OnPaid", ""}, {"Game", "DispatchMessage", "three"}}));
  // Further frames with nothing queued must leave the count at 3, so a delivered text is not kept
  // for another round.
  World::Current().Run(3);
  EXPECT_EQ(received.size(), 3u);
}

TEST_F(JavaMessages, TextsFromOtherThreadsAreAllDeliveredEachInItsOrder) {
  SceneObject::Create("Game");
  RecordMessages();
  constexpr int Threads = 4, PerThread = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < Threads; ++t)
    senders.emplace_back([t] {
      for (int i = 0; i < PerThread; ++i)
        JavaBridge::QueueMessage("Game", "DispatchMessage", std::to_string(t) + ":" + std::to_string(i));
    });
  // Frames run while the senders work; nothing may be lost or doubled between takes.
  for (int frame = 0; frame < 50 && received.size() < Threads * PerThread; ++frame) World::Current().Step();
  // The frame loop can stop at its limit of 50 while senders still run. After the joins every text
  // is queued, so one more step must deliver the rest.
  for (auto& s : senders) s.join();
  World::Current().Step();

  ASSERT_EQ(received.size(), size_t(Threads * PerThread));
  // next[t] is the index expected from thread t. Text "2:17" must find next[2] at 17 and leaves it
  // at 18, so a gap, a repeat or a swap within one thread fails, while threads may interleave
  // freely.
  std::vector<int> next(Threads, 0);
  for (const auto& r : received) {
    int thread = std::stoi(r.text.substr(0, r.text.find(':')));
    int index = std::stoi(r.text.substr(r.text.find(':') + 1));
    EXPECT_EQ(index, next[thread]++) << "thread " << thread;
  }
}

TEST_F(JavaMessages, TextForAMissingOrInactiveObjectIsLoggedAndDropped) {
  ScopedLogCapture log;
  SceneObject::Create("Game");
  SceneObject::Create("Hidden")->SetActive(false);
  RecordMessages();
  // No object has this spelling, while "Hidden" exists but is inactive; both end in a warning.
  JavaBridge::QueueMessage("Gmae", "DispatchMessage", "lost");
  JavaBridge::QueueMessage("Hidden", "DispatchMessage", "lost too");
  JavaBridge::QueueMessage("Game", "DispatchMessage", "kept");
  World::Current().Step();

  EXPECT_EQ(received, (std::vector<Received>{{"Game", "DispatchMessage", "kept"}}));
  EXPECT_TRUE(
      log->Contains(LogLevel::Warning, "[JavaBridge] No active scene object 'Gmae' for a message to DispatchMessage"))
      << log->All();
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "'Hidden'")) << log->All();
  World::Current().Step();
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(JavaMessages, AFailingHandlerIsLoggedAndTheNextTextStillArrives) {
  ScopedLogCapture log;
  SceneObject::Create("Game");
  std::vector<std::string> texts;
  JavaBridge::SetMessageHandler([&](SceneObject&, const std::string&, const std::string& text) {
    if (text == "bad") throw std::runtime_error("script error in OnMessage");
    texts.push_back(text);
  });
  JavaBridge::QueueMessage("Game", "DispatchMessage", "bad");
  JavaBridge::QueueMessage("Game", "DispatchMessage", "good");
  World::Current().Step();

  EXPECT_EQ(texts, std::vector<std::string>{"good"});
  EXPECT_TRUE(
      log->Contains(LogLevel::Error, "[JavaBridge] Message to Game.DispatchMessage failed: script error in OnMessage"))
      << log->All();
}

TEST_F(JavaMessages, TextsWaitForAHandler) {
  SceneObject::Create("Game");
  JavaBridge::QueueMessage("Game", "DispatchMessage", "early");
  // Two frames without a handler must leave the text queued instead of using it up.
  World::Current().Run(2);
  RecordMessages();
  EXPECT_TRUE(received.empty());
  World::Current().Step();
  EXPECT_EQ(received, (std::vector<Received>{{"Game", "DispatchMessage", "early"}}));
}

TEST_F(JavaMessages, TextSentWhileHandlingWaitsForTheNextFrame) {
  SceneObject::Create("Game");
  std::vector<std::string> texts;
  JavaBridge::SetMessageHandler([&](SceneObject&, const std::string&, const std::string& text) {
    texts.push_back(text);
    // The script answers each text by calling Java, which answers again.
    JavaBridge::QueueMessage("Game", "DispatchMessage", text + "+");
  });
  JavaBridge::QueueMessage("Game", "DispatchMessage", "ping");
  // The handler queues a reply to every text, so a step that also took new arrivals would never
  // finish. Each step therefore adds one: "ping", then "ping+".
  World::Current().Step();
  EXPECT_EQ(texts, std::vector<std::string>{"ping"});
  World::Current().Step();
  EXPECT_EQ(texts, (std::vector<std::string>{"ping", "ping+"}));
}

}  // namespace
