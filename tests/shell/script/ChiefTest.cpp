/*
 * Checks that Chief::Invoke keeps a callback's exception from its caller. Each test captures the
 * log, invokes callbacks that throw or are empty, and then reads the captured entries: a failure
 * leaves one entry with the argument count and texts, followed by one with the exception's text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/SceneObject.h"
#include "shell/script/Chief.h"

using namespace Engine;
using Vestan::Chief;

namespace {

TEST(Chief, LogsTheArgumentsAndTheErrorAndReturnsNormally) {
  ScopedLogCapture log;
  auto item = SceneObject::CreateDetached("item");
  int calls = 0;
  std::function<void(int, SceneObject*)> cb = [&](int, SceneObject*) {
    ++calls;
    throw std::runtime_error("script failed");
  };
  Chief::Invoke(cb, 7, item.get());
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(log->entries.size(), 2u);
  EXPECT_EQ(log->entries[0].level, LogLevel::Error);
  EXPECT_EQ(log->entries[0].text, "Invoke(2) ERROR!\n7\nitem (SceneObject)");
  EXPECT_EQ(log->entries[1].text, "script failed");
}

TEST(Chief, MessagesForEachArgumentCountWithNoneAsEmptyText) {
  ScopedLogCapture log;
  // Accepts whatever arguments it is given, so one lambda can fill the std::function types of all
  // the signatures used below.
  auto fail = [](auto&&...) { throw std::runtime_error("x"); };
  Chief::Invoke(std::function<void()>(fail));
  Chief::Invoke(std::function<void(std::string)>(fail), std::string("a"));
  Chief::Invoke(std::function<void(SceneObject*, float)>(fail), static_cast<SceneObject*>(nullptr), 1.5f);
  Chief::Invoke(std::function<void(bool, int, std::string)>(fail), true, -3, std::string());
  // A web reply's bytes and a callback show as readable text, never as a C++ type name.
  Chief::Invoke(std::function<void(std::vector<uint8_t>, std::function<void()>)>(fail), std::vector<uint8_t>{1, 2, 3},
                std::function<void()>([] {}));
  std::vector<std::string> firsts;
  // Each failed call logs two entries, so steps of two pick the first of each pair: entries 0, 2,
  // 4, 6 and 8 for the five calls.
  for (size_t i = 0; i < log->entries.size(); i += 2) firsts.push_back(log->entries[i].text);
  EXPECT_EQ(firsts, (std::vector<std::string>{"Invoke(0) ERROR!", "Invoke(1) ERROR!\na", "Invoke(2) ERROR!\n\n1.5",
                                              "Invoke(3) ERROR!\nTrue\n-3\n", "Invoke(2) ERROR!\n3 bytes\ncallback"}));
}

TEST(Chief, NoneCallbackDoesNothing) {
  ScopedLogCapture log;
  std::function<void(int, int, int)> none;
  Chief::Invoke(none, 1, 2, 3);
  EXPECT_TRUE(log->entries.empty());
}

}  // namespace
