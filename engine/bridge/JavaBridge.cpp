/*
 * Holds the process-wide state of the Java bridge and carries calls and texts through it.
 * OpenClass turns a name into a backend, while QueueMessage stores texts coming back. An
 * input-phase system calls DeliverMessages, which finds each target object and runs the handler on
 * it. Opening a class or setting a handler adds that system to the current world.
 */
#include "engine/bridge/JavaBridge.h"

#include <map>

#include "engine/bridge/JavaError.h"
#include "engine/bridge/JavaMessageQueue.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

#ifdef VESTAN_HAVE_JNI
#include "engine/bridge/jni/JavaVm.h"
#include "engine/bridge/jni/JniJavaClass.h"
#endif

namespace Engine {

namespace {
// A single instance serves the process; a reset empties its members in place, so references to it
// stay valid.
struct BridgeState {
  std::string classPath;
  std::map<std::string, std::shared_ptr<StandInJavaClass>, std::less<>> standIns;
  JavaBridge::MessageHandler handler;
  JavaMessageQueue messages;
};

BridgeState& State() {
  static BridgeState state;
  static bool registered = ResetRegistry::Add("JavaBridge", [] {
    // The Java VM itself stays: JNI allows one per process and no restart.
    auto& s = State();
    s.classPath.clear();
    s.standIns.clear();
    s.handler = nullptr;
    s.messages.Clear();
  });
  (void)registered;
  return state;
}
}  // namespace

void JavaBridge::SetClassPath(std::string classPath) {
#ifdef VESTAN_HAVE_JNI
  // Setting the path the VM already runs with passes. On a mismatch the throw comes before the
  // stored path changes.
  if (auto running = JavaVm::RunningClassPath(); running && *running != classPath)
    throw JavaError("The Java VM already runs with class path '" + *running + "'; '" + classPath +
                    "' cannot take effect");
#endif
  State().classPath = std::move(classPath);
}

const std::string& JavaBridge::GetClassPath() { return State().classPath; }

bool JavaBridge::HasJavaVm() {
#ifdef VESTAN_HAVE_JNI
  return true;
#else
  return false;
#endif
}

void JavaBridge::RegisterClass(std::string className, JavaStandIn call) {
  if (!call) throw JavaError("Stand-in for Java class '" + className + "' has no function");
  // The name is copied here because the next line moves it into the map's key.
  auto standIn = std::make_shared<StandInJavaClass>(className, std::move(call));
  State().standIns.insert_or_assign(std::move(className), std::move(standIn));
}

std::shared_ptr<JavaClassBackend> JavaBridge::OpenClass(const std::string& className) {
  // An opened class may send texts back, so the delivery system is put in place before any backend
  // is handed out.
  AddDeliverySystem();
  auto& state = State();
  if (auto it = state.standIns.find(className); it != state.standIns.end()) return it->second;
#ifdef VESTAN_HAVE_JNI
  // A VM that cannot start is reported with the same error type as an unknown class, so one catch
  // covers both; the text carries the VM's reason.
  if (auto reason = JavaVm::Unavailable()) {
    throw JavaClassNotFound("Java class '" + className +
                            "' is not registered as a stand-in, and the Java VM is unavailable: " + *reason);
  }
  return std::make_shared<JniJavaClass>(className);
#else
  throw JavaClassNotFound("Java class '" + className +
                          "' is not registered as a stand-in, and this build has no Java VM");
#endif
}

void JavaBridge::QueueMessage(std::string objectName, std::string method, std::string text) {
  State().messages.Push({std::move(objectName), std::move(method), std::move(text)});
}

void JavaBridge::SetMessageHandler(MessageHandler handler) {
  State().handler = std::move(handler);
  // Texts can be queued without any class having been opened, so OpenClass alone would not be
  // enough to get them delivered.
  AddDeliverySystem();
}

void JavaBridge::DeliverMessages() {
  auto& state = State();
  // Checked before TakeAll, because texts taken with no handler to receive them would be lost.
  if (!state.handler) return;
  // Taking the whole batch first means a text queued by a handler waits for the next delivery, so
  // two objects answering each other cannot keep this loop running.
  auto messages = state.messages.TakeAll();
  if (messages.empty()) return;
  // A copy: the handler may replace itself, and this batch still goes to the one taken here.
  MessageHandler handler = state.handler;
  for (auto& message : messages) {
    // Looked up for each message, since handling an earlier one may have destroyed or deactivated
    // the object.
    SceneObject* target = SceneObject::Find(message.objectName);
    if (!target) {
      Log::WarningFormat("[JavaBridge] No active scene object '{0}' for a message to {1}; dropped", message.objectName,
                         message.method);
      continue;
    }
    // Caught per message, so a handler that fails on one text does not stop the rest of the batch.
    try {
      handler(*target, message.method, message.text);
    } catch (const std::exception& e) {
      Log::ErrorFormat("[JavaBridge] Message to {0}.{1} failed: {2}", message.objectName, message.method, e.what());
    }
  }
}

void JavaBridge::AddDeliverySystem() {
  // Once per world (adding again does nothing); a fresh world after a reset gets it again.
  World::Current().AddSystem("java-messages", FramePhase::Input, [] { DeliverMessages(); });
}

}  // namespace Engine
