#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.h"
#include "engine/scene/SceneObject.h"

namespace Testing {

// The class path folder of the test's Java classes; none when javac was not found at configure time.
inline const char* TestJavaClasses() {
#ifdef VESTAN_TEST_JAVA_CLASSES
  return VESTAN_TEST_JAVA_CLASSES;
#else
  return nullptr;
#endif
}

// The Java VM is one per process and keeps the class path it started with, so every bridge test
// sets the same one before any class is opened. Texts that reach the handler are recorded.
class BridgeTest : public testing::Test {
 protected:
  struct Received {
    std::string object;
    std::string method;
    std::string text;
    bool operator==(const Received&) const = default;
  };

  void SetUp() override {
    if (TestJavaClasses()) Engine::JavaBridge::SetClassPath(TestJavaClasses());
  }

  void RecordMessages() {
    Engine::JavaBridge::SetMessageHandler(
        [this](Engine::SceneObject& target, const std::string& method, const std::string& text) {
          received.push_back({target.GetName(), method, text});
        });
  }

  std::vector<Received> received;
};

}  // namespace Testing
