#include "engine/bridge/jni/JavaVm.h"

#include <climits>
#include <mutex>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaError.h"
#include "engine/bridge/JavaText.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
constexpr jint kJniVersion = JNI_VERSION_1_8;

struct VmState {
  std::mutex mutex;
  JavaVM* vm = nullptr;
  std::string classPath;
  std::string startError;  // a VM that failed to start is not tried again
};

// Never destroyed: the VM outlives every static that may still hold a class at exit.
VmState& State() {
  static auto* state = new VmState;
  return *state;
}

void ThrowJava(JNIEnv* env, const char* className, const char* text) {
  if (jclass type = env->FindClass(className)) env->ThrowNew(type, text);
}

// com.vestan.tavro.Native.sendMessage(String objectName, String method, String text)
void JNICALL SendMessage(JNIEnv* env, jclass, jstring objectName, jstring method, jstring text) {
  if (!objectName || !method) {
    ThrowJava(env, "java/lang/NullPointerException", objectName ? "method is null" : "objectName is null");
    return;
  }
  try {
    JavaBridge::QueueMessage(JavaVm::ReadString(*env, objectName), JavaVm::ReadString(*env, method),
                             text ? JavaVm::ReadString(*env, text) : std::string());
  } catch (const std::exception& e) {
    // Nothing may unwind through the Java frames above us.
    ThrowJava(env, "java/lang/RuntimeException", e.what());
  }
}

void BindNatives(JNIEnv& env) {
  JavaVm::LocalFrame frame(env, 4);
  jclass native = env.FindClass("com/vestan/tavro/Native");
  if (!native) {
    JavaVm::TakeException(env);
    Log::Info("[JavaBridge] com.vestan.tavro.Native is not in the class path; Java cannot send texts back");
    return;
  }
  JNINativeMethod method{const_cast<char*>("sendMessage"),
                         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                         reinterpret_cast<void*>(&SendMessage)};
  if (env.RegisterNatives(native, &method, 1) != JNI_OK) {
    auto thrown = JavaVm::TakeException(env);
    Log::ErrorFormat("[JavaBridge] Cannot bind com.vestan.tavro.Native.sendMessage: {0}",
                     thrown ? thrown->text : std::string("no reason given"));
  }
}

void Start(VmState& state) {
  if (!state.startError.empty()) throw JavaError(state.startError);
  std::string classPath = JavaBridge::GetClassPath();
  std::string classPathOption = "-Djava.class.path=" + classPath;
  JavaVMOption options[] = {
      {classPathOption.data(), nullptr},
      // The host keeps its own handling of Ctrl-C and termination signals.
      {const_cast<char*>("-Xrs"), nullptr},
  };
  JavaVMInitArgs args{};
  args.version = kJniVersion;
  args.nOptions = sizeof(options) / sizeof(options[0]);
  args.options = options;
  args.ignoreUnrecognized = JNI_FALSE;
  JNIEnv* env = nullptr;
  JavaVM* vm = nullptr;
  jint result = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
  if (result != JNI_OK) {
    state.startError = Log::Format("The Java VM could not start (JNI error {0}, class path '{1}')", result, classPath);
    throw JavaError(state.startError);
  }
  state.vm = vm;
  state.classPath = classPath;
  Log::InfoFormat("[JavaBridge] Java VM started with class path '{0}'", classPath);
  BindNatives(*env);
}
}  // namespace

JNIEnv& JavaVm::Env() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.vm) Start(state);
  JNIEnv* env = nullptr;
  jint result = state.vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
  if (result == JNI_EDETACHED) result = state.vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  if (result != JNI_OK || !env)
    throw JavaError(Log::Format("This thread cannot use the Java VM (JNI error {0})", result));
  return *env;
}

std::optional<std::string> JavaVm::RunningClassPath() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.vm) return std::nullopt;
  return state.classPath;
}

std::optional<JavaVm::Thrown> JavaVm::TakeException(JNIEnv& env) {
  jthrowable thrown = env.ExceptionOccurred();
  if (!thrown) return std::nullopt;
  env.ExceptionClear();
  LocalFrame frame(env, 8);
  Thrown out{"Java exception (its text cannot be read)", false};
  for (const char* missingKind :
       {"java/lang/NoClassDefFoundError", "java/lang/ClassNotFoundException", "java/lang/NoSuchMethodError"}) {
    jclass kind = env.FindClass(missingKind);
    if (kind && env.IsInstanceOf(thrown, kind)) out.missing = true;
  }
  jclass throwable = env.FindClass("java/lang/Throwable");
  jmethodID toString = throwable ? env.GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
  auto text = toString ? static_cast<jstring>(env.CallObjectMethod(thrown, toString)) : nullptr;
  if (env.ExceptionCheck())
    env.ExceptionClear();  // toString itself failed; keep the plain text
  else if (text)
    out.text = ReadString(env, text);
  // A class whose initialiser failed once is reported so on every later look-up: it is there.
  if (out.text.find("Could not initialize class") != std::string::npos) out.missing = false;
  env.DeleteLocalRef(thrown);
  return out;
}

jstring JavaVm::NewString(JNIEnv& env, const std::string& text) {
  std::u16string chars = JavaText::ToUtf16(text);
  if (chars.size() > static_cast<size_t>(INT_MAX)) throw JavaError("Text too long for a Java string");
  return env.NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
}

std::string JavaVm::ReadString(JNIEnv& env, jstring text) {
  jsize length = env.GetStringLength(text);
  std::u16string chars(static_cast<size_t>(length), u'\0');
  env.GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
  return JavaText::ToUtf8(chars);
}

JavaVm::LocalFrame::LocalFrame(JNIEnv& env, size_t capacity) : env_(env) {
  if (capacity > static_cast<size_t>(INT_MAX) || env_.PushLocalFrame(static_cast<jint>(capacity)) != 0) {
    env_.ExceptionClear();
    throw JavaError("Java is out of memory");
  }
}

JavaVm::LocalFrame::~LocalFrame() { env_.PopLocalFrame(nullptr); }

}  // namespace Engine
