#pragma once

#include <optional>
#include <string>

#include "engine/bridge/JavaClass.h"

namespace Engine {
class SceneObject;
}

namespace Vestan::External {

// The script's line to the app's native activity: Call runs the activity class's static Java
// method "call_by_game" with two texts and returns its text; texts go the other way through the
// bridge's DispatchMessage, to the script's "OnMessage". Class-wide members only.
class ExternalInterface {
 public:
  static constexpr const char* kDefaultJavaClassName = "com.vestan.tavro.MainActivity";
  // The Java class called; read at the first Call only.
  static inline std::string _javaClassName = kDefaultJavaClassName;

  // "call_by_game"(type, data) of the class, waiting for it; none when it returns null. The
  // class handle is made at the first Call that finds the class, then kept. Errors of the Java
  // bridge (Engine::JavaError: no such class or method, an exception in Java) reach the caller.
  static std::optional<std::string> Call(const std::string& type, const std::string& data);
  // Runs the script's "OnMessage" with json through the bridge, before returning.
  static void SendMessage(const std::string& json);

  // Routes the texts the activity sends (Engine::JavaBridge) to the bridge on the scene object
  // "Game": "DispatchMessage" is the one method it takes; others are logged and dropped.
  static void RouteNativeMessages();
  static void HandleNativeMessage(Engine::SceneObject& target, const std::string& method, const std::string& text);

  // Puts the class-wide state back (tests, a new process).
  static void ResetClassState();

 private:
  static inline std::optional<Engine::JavaClass> javaClass;
};

}  // namespace Vestan::External
