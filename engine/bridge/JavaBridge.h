#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/bridge/JavaClassBackend.h"
#include "engine/bridge/StandInJavaClass.h"

namespace Engine {

class SceneObject;

// Class-wide side of the bridge to Java classes: where classes come from and how texts come back.
//
// Classes: a stand-in registered under a name always wins; any other name goes to the Java VM
// when this build has one (JNI, built when a JDK was found) and it starts, else it is not found.
// So tests and hosts can stand in for any class, with or without a JDK, and a process whose VM
// cannot start (too little address space) goes on without Java.
//
// Texts back: Java calls com.vestan.tavro.Native.sendMessage(objectName, method, text), C++
// stand-ins call QueueMessage. Both queue the text; the frame system "java-messages" hands it
// on the main thread, at the start of the next frame and in the order sent, to the message
// handler with the active scene object of that name. A text sent during a call (Java calling
// back before it returns) waits for that frame too, so the script is never re-entered in the
// middle of a call.
class JavaBridge {
 public:
  using MessageHandler = std::function<void(SceneObject& target, const std::string& method, const std::string& text)>;

  // The Java VM's class path (entries separated by ':'), read when the VM starts on the first
  // call that needs it; the VM sees exactly this. The VM is one per process and never restarts:
  // a different class path once it runs is a JavaError.
  static void SetClassPath(std::string classPath);
  static const std::string& GetClassPath();
  // True when this build has the JNI backend.
  static bool HasJavaVm();

  // Plays the class of that name from now on (replacing an earlier registration); handles
  // opened before keep what they had.
  static void RegisterClass(std::string className, JavaStandIn call);

  // Queues a text for the method of the scene object named; any thread may call it.
  static void QueueMessage(std::string objectName, std::string method, std::string text);
  // Who receives queued texts (the shell routes "Game"/"DispatchMessage" to the script). Until
  // one is set, texts stay queued.
  static void SetMessageHandler(MessageHandler handler);
  // Hands every text queued so far to the handler; the frame system calls it. A text for a name
  // with no active scene object is logged and dropped.
  static void DeliverMessages();

  // The backend for a class name (used by JavaClass). Throws JavaClassNotFound.
  static std::shared_ptr<JavaClassBackend> OpenClass(const std::string& className);

 private:
  static void AddDeliverySystem();
};

}  // namespace Engine
