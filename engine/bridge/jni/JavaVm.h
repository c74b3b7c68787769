#pragma once

#include <jni.h>

#include <optional>
#include <string>

namespace Engine {

// The process's one Java VM (JNI allows one and no restart), started on first use with
// JavaBridge's class path and kept until the process ends. On start it binds the native
// com.vestan.tavro.Native.sendMessage to JavaBridge::QueueMessage when that class is in the
// class path.
class JavaVm {
 public:
  // Starts the VM when it has not run yet; the reason it cannot run (it did not start, or the
  // address space is too small to try), none when it runs. A failed start is logged once, leaves
  // the process running and is never tried again.
  static std::optional<std::string> Unavailable();
  // The calling thread's JNI environment, starting the VM first if needed. Throws JavaError.
  static JNIEnv& Env();
  // The class path the VM runs with; none before it starts.
  static std::optional<std::string> RunningClassPath();

  struct Thrown {
    std::string text;  // Throwable.toString(): "java.lang.IllegalStateException: reason"
    bool missing;      // a class or method that is not there (NoClassDefFoundError, NoSuchMethodError)
  };
  // Takes and clears the pending Java exception.
  static std::optional<Thrown> TakeException(JNIEnv& env);

  // Texts across the bridge in full UTF-16, never JNI's modified UTF-8. NewString gives none
  // with a Java exception pending when Java is out of memory.
  static jstring NewString(JNIEnv& env, const std::string& text);
  static std::string ReadString(JNIEnv& env, jstring text);

  // Frees the local references made inside it: the main thread stays attached for good, so
  // they would otherwise pile up call after call.
  class LocalFrame {
   public:
    LocalFrame(JNIEnv& env, size_t capacity);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

   private:
    JNIEnv& env_;
  };
};

}  // namespace Engine
