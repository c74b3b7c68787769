#include <gtest/gtest.h>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaClass.h"
#include "engine/bridge/JavaError.h"
#include "engine/scene/World.h"
#include "tests/engine/bridge/BridgeTest.h"

using namespace Engine;

namespace {

constexpr const char* Activity = "com.vestan.tavro.test.Activity";

// Against the classes in tests/engine/bridge/java, compiled at build time.
class JniBridge : public Testing::BridgeTest {
 protected:
  void SetUp() override {
    if (!JavaBridge::HasJavaVm()) GTEST_SKIP() << "no JDK was found at configure time, so the JNI backend is not built";
    if (!Testing::TestJavaClasses())
      GTEST_SKIP() << "javac was not found at configure time, so the test's Java classes are not built";
    BridgeTest::SetUp();
  }

  static std::string ClassPath() { return Testing::TestJavaClasses(); }

  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const JavaError& e) {
      return e.what();
    }
    return "(no error)";
  }
};

TEST_F(JniBridge, CallsStaticMethodsWithTextsAndReturnsTheirResult) {
  JavaClass activity(Activity);
  EXPECT_EQ(activity.CallStatic("call_by_game", {"echo", "{\"id\":7}"}), "{\"id\":7}");
  EXPECT_EQ(activity.CallStatic("call_by_game", {"null", ""}), std::nullopt);
  EXPECT_EQ(activity.CallStatic("call_by_game", {"echo", ""}), "");
  EXPECT_EQ(activity.CallStatic("join", {"a", "b", "c"}), "a|b|c");
  EXPECT_EQ(activity.CallStatic("hello"), "hello");

  // Texts cross in full: characters outside the basic plane and embedded zeros survive, and
  // Java sees an emoji as the two UTF-16 units it is.
  const std::string text = std::string("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xAE a\0b", 17);
  EXPECT_EQ(activity.CallStatic("call_by_game", {"echo", text}), text);
  EXPECT_EQ(activity.CallStatic("call_by_game", {"length", "\xF0\x9F\x8E\xAE"}), "2");

  // The same class through a second handle, and many calls through one.
  JavaClass again(Activity);
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(again.CallStatic("call_by_game", {"echo", std::to_string(i)}), std::to_string(i));
}

TEST_F(JniBridge, JavaKeepsItsOwnSignalsInTheSanitizerBuild) {
  // Enough rounds for the method to be compiled, where null checks are memory faults.
  JavaClass activity(Activity);
  for (int call = 0; call < 20; ++call)
    ASSERT_EQ(activity.CallStatic("call_by_game", {"nullChecks", "100000"}), "50000");
}

TEST_F(JniBridge, MissingClassOrMethodIsAnErrorNamingIt) {
  EXPECT_THROW(JavaClass("com.vestan.tavro.test.Nope"), JavaClassNotFound);
  EXPECT_EQ(ErrorOf([] { JavaClass("com.vestan.tavro.test.Nope"); }),
            "Java class 'com.vestan.tavro.test.Nope' not found in class path '" + ClassPath() + "'");

  JavaClass activity(Activity);
  struct Case {
    const char* method;
    std::vector<std::string> args;
    const char* declared;
  };
  const Case cases[] = {
      {"nope", {"a", "b"}, "static String nope(String, String)"},
      {"call_by_game", {"only one"}, "static String call_by_game(String)"},  // wrong count
      {"count", {"a"}, "static String count(String)"},                       // returns an int
      {"instanceCall", {"a"}, "static String instanceCall(String)"},         // not static
  };
  for (const auto& c : cases) {
    EXPECT_THROW(activity.CallStatic(c.method, c.args), JavaMethodNotFound) << c.method;
    EXPECT_EQ(ErrorOf([&] { activity.CallStatic(c.method, c.args); }),
              std::string("Java method '") + c.declared + "' not found in class '" + Activity + "'");
  }
  // The handle still works after the failed look-ups.
  EXPECT_EQ(activity.CallStatic("hello"), "hello");
}

TEST_F(JniBridge, WhatJavaThrowsReachesTheCallerWithItsText) {
  JavaClass activity(Activity);
  EXPECT_THROW(activity.CallStatic("call_by_game", {"throw", "pay"}), JavaException);
  EXPECT_EQ(ErrorOf([&] {
              activity.CallStatic("call_by_game", {"throw", "pay"});
            }),
            "java.lang.IllegalStateException: refused pay");
  EXPECT_EQ(activity.CallStatic("call_by_game", {"echo", "after"}), "after");

  // A class whose initialiser throws is there, but broken: the Java text says why, the first
  // time and on every later look-up (which Java reports differently).
  std::string first = ErrorOf([] { JavaClass("com.vestan.tavro.test.BrokenInit"); });
  std::string later = ErrorOf([] { JavaClass("com.vestan.tavro.test.BrokenInit"); });
  for (const auto& error : {first, later})
    EXPECT_EQ(error.rfind("Java class 'com.vestan.tavro.test.BrokenInit' failed to load: java.lang.", 0), 0u) << error;
  EXPECT_NE(later.find("Could not initialize class"), std::string::npos) << later;
  EXPECT_THROW(JavaClass("com.vestan.tavro.test.BrokenInit"), JavaException);
}

TEST_F(JniBridge, JavaSendsTextsBackThroughNative) {
  SceneObject::Create("Game");
  RecordMessages();
  JavaClass activity(Activity);
  // Java calls back before it returns; the text waits for the next frame.
  EXPECT_EQ(activity.CallStatic("call_by_game", {"send", "{\"event\":\"paid\"}"}), "sent");
  EXPECT_TRUE(received.empty());
  World::Current().Step();
  EXPECT_EQ(received, (std::vector<Received>{{"Game", "DispatchMessage", "{\"event\":\"paid\"}"}}));

  // From a Java thread of its own, in order.
  received.clear();
  EXPECT_EQ(activity.CallStatic("call_by_game", {"sendTwiceFromThread", "\xF0\x9F\x8E\xAE"}), "sent");
  World::Current().Step();
  EXPECT_EQ(received, (std::vector<Received>{{"Game", "DispatchMessage", "\xF0\x9F\x8E\xAE 1"},
                                             {"Game", "DispatchMessage", "\xF0\x9F\x8E\xAE 2"}}));

  // Java learns of a missing object name at once.
  EXPECT_EQ(activity.CallStatic("call_by_game", {"sendNull", "x"}), "refused: objectName is null");
}

TEST_F(JniBridge, StandInOfTheSameNameWins) {
  JavaBridge::RegisterClass(
      Activity,
      [](const std::string&, const std::vector<std::string>&) -> std::optional<std::string> { return "stand-in"; });
  EXPECT_EQ(JavaClass(Activity).CallStatic("call_by_game", {"echo", "vm"}), "stand-in");
}

TEST_F(JniBridge, ClassPathIsFixedOnceTheVmRuns) {
  JavaClass activity(Activity);  // the VM runs from here on
  EXPECT_NO_THROW(JavaBridge::SetClassPath(ClassPath()));
  std::string error = ErrorOf([] { JavaBridge::SetClassPath("/elsewhere"); });
  EXPECT_EQ(error, std::string("The Java VM already runs with class path '") + ClassPath() +
                       "'; '/elsewhere' cannot take effect");
  EXPECT_EQ(JavaBridge::GetClassPath(), ClassPath());
}

}  // namespace
