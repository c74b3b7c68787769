/*
 * Checks the C++ functions that can be registered under a Java class name, so that code using
 * JavaClass runs without the real class. RegisterClass stores a function, a JavaClass handle
 * opened by name finds it, and CallStatic passes it the method name and texts and returns its
 * answer. Failures come back as the JavaError types that callers catch, and a text queued during a
 * call stays out of the handler until the next frame.
 */
#include <gtest/gtest.h>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaClass.h"
#include "engine/bridge/JavaError.h"
#include "engine/scene/World.h"
#include "tests/engine/bridge/BridgeTest.h"

using namespace Engine;

namespace {

class JavaStandIn : public Testing::BridgeTest {};

// What the stand-in was asked, as "method(a,b)".
std::string Describe(const std::string& method, const std::vector<std::string>& args) {
  std::string out = method + "(";
  // The comma goes before each argument but the first, so {"", ""} gives "(,)" and no arguments
  // give "()". The two stay distinguishable in the recorded calls.
  for (size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + args[i];
  return out + ")";
}

TEST_F(JavaStandIn, CallsTheRegisteredFunctionWithMethodAndTexts) {
  std::vector<std::string> calls;
  JavaBridge::RegisterClass(
      "com.vestan.tavro.Bridge",
      [&](const std::string& method, const std::vector<std::string>& args) -> std::optional<std::string> {
        calls.push_back(Describe(method, args));
        // No value stands apart from an empty text, and the caller must receive it as nullopt.
        if (method == "nothing") return std::nullopt;
        return "got " + Describe(method, args);
      });
  JavaClass bridge("com.vestan.tavro.Bridge");
  EXPECT_EQ(bridge.GetName(), "com.vestan.tavro.Bridge");

  EXPECT_EQ(bridge.CallStatic("call_by_game", {"login", "{\"id\":1}"}), "got call_by_game(login,{\"id\":1})");
  EXPECT_EQ(bridge.CallStatic("ping"), "got ping()");
  EXPECT_EQ(bridge.CallStatic("nothing", {"x"}), std::nullopt);
  // Copies share the class.
  JavaClass copy = bridge;
  EXPECT_EQ(copy.CallStatic("call_by_game", {"", ""}), "got call_by_game(,)");
  EXPECT_EQ(calls,
            (std::vector<std::string>{"call_by_game(login,{\"id\":1})", "ping()", "nothing(x)", "call_by_game(,)"}));
}

TEST_F(JavaStandIn, MissingClassOrMethodIsAnErrorNamingIt) {
  JavaBridge::RegisterClass(
      "com.vestan.tavro.Bridge",
      [](const std::string& method, const std::vector<std::string>& args) -> std::optional<std::string> {
        // The argument count shapes the reported signature: two arguments appear as "(String,
        // String)" in the message compared below.
        if (method != "call_by_game") throw JavaMethodNotFound::Of("com.vestan.tavro.Bridge", method, args.size());
        return "ok";
      });
  try {
    JavaClass missing("com.vestan.tavro.Missing");
    FAIL() << "no error for a class that is not there";
  } catch (const JavaClassNotFound& e) {
    EXPECT_NE(std::string(e.what()).find("'com.vestan.tavro.Missing'"), std::string::npos) << e.what();
    // Only without a VM does the message also have to give that as the reason; with one, the class
    // was really looked for.
    if (!JavaBridge::HasJavaVm()) {
      EXPECT_NE(std::string(e.what()).find("no Java VM"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(JavaClass(""), JavaClassNotFound);

  JavaClass bridge("com.vestan.tavro.Bridge");
  try {
    bridge.CallStatic("call_by_gmae", {"a", "b"});
    FAIL() << "no error for a method that is not there";
  } catch (const JavaMethodNotFound& e) {
    EXPECT_STREQ(
        e.what(),
        "Java method 'static String call_by_gmae(String, String)' not found in class 'com.vestan.tavro.Bridge'");
  }
  EXPECT_THROW(bridge.CallStatic("", {}), JavaMethodNotFound);
}

TEST_F(JavaStandIn, WhatTheFunctionThrowsReachesTheCallerAsAJavaException) {
  JavaBridge::RegisterClass("com.vestan.tavro.Bridge",
                            [](const std::string&, const std::vector<std::string>& args) -> std::optional<std::string> {
                              // A plain runtime_error leaves the function, yet the caller catches
                              // a JavaException with the same text. With "pay" as the first
                              // argument it ends in "refused pay".
                              throw std::runtime_error("java.lang.IllegalStateException: refused " + args.at(0));
                            });
  JavaClass bridge("com.vestan.tavro.Bridge");
  try {
    bridge.CallStatic("call_by_game", {"pay", ""});
    FAIL() << "the exception was swallowed";
  } catch (const JavaException& e) {
    EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: refused pay");
  }
  // The stand-in is still usable after a failed call.
  EXPECT_THROW(bridge.CallStatic("call_by_game", {"pay", ""}), JavaException);
}

TEST_F(JavaStandIn, RegistrationReplacesForNewHandlesOnly) {
  // The returned function holds its own copy of the answer, so the two registrations below share
  // nothing.
  auto answering = [](std::string answer) {
    return
        [answer](const std::string&, const std::vector<std::string>&) -> std::optional<std::string> { return answer; };
  };
  JavaBridge::RegisterClass("com.vestan.tavro.Bridge", answering("first"));
  // Opened between the two registrations, this handle must go on answering "first" after the name
  // is registered again.
  JavaClass before("com.vestan.tavro.Bridge");
  JavaBridge::RegisterClass("com.vestan.tavro.Bridge", answering("second"));
  JavaClass after("com.vestan.tavro.Bridge");
  EXPECT_EQ(before.CallStatic("call_by_game", {"a", "b"}), "first");
  EXPECT_EQ(after.CallStatic("call_by_game", {"a", "b"}), "second");

  // An empty function is refused at registration, before any handle could call it.
  EXPECT_THROW(JavaBridge::RegisterClass("com.vestan.tavro.Empty", nullptr), JavaError);
}

TEST_F(JavaStandIn, TextSentBackDuringACallReachesTheHandlerAtTheNextFrame) {
  SceneObject::Create("Game");
  RecordMessages();
  JavaBridge::RegisterClass("com.vestan.tavro.Bridge",
                            [](const std::string&, const std::vector<std::string>& args) -> std::optional<std::string> {
                              // Queued from inside the call, as a Java method calling back would
                              // do. The second argument "gold" makes the text {"paid":"gold"}.
                              JavaBridge::QueueMessage("Game", "DispatchMessage", "{\"paid\":\"" + args.at(1) + "\"}");
                              return "queued";
                            });
  EXPECT_EQ(JavaClass("com.vestan.tavro.Bridge").CallStatic("call_by_game", {"pay", "gold"}), "queued");
  // Not inside the call: the script is never re-entered while it waits for Java.
  EXPECT_TRUE(received.empty());

  World::Current().Step();
  EXPECT_EQ(received, (std::vector<Received>{{"Game", "DispatchMessage", "{\"paid\":\"gold\"}"}}));
  World::Current().Step();
  EXPECT_EQ(received.size(), 1u);
}

}  // namespace
