#include "engine/bridge/jni/JavaVm.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "engine/bridge/JavaBridge.h"
#include "engine/bridge/JavaError.h"
#include "engine/bridge/JavaText.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
constexpr jint kJniVersion = JNI_VERSION_1_8;

// Address space the VM's start takes with the options below, with room to spare: about 1 GiB
// on OpenJDK 17, three quarters of it the C library's 64 MiB allocation arenas of the VM's own
// threads, the rest the module image, heap, class space, code cache and stacks. With less, the
// start fails or not depending on which thread maps first; it is not tried.
constexpr uint64_t kVmAddressSpace = uint64_t{1280} << 20;

struct VmState {
  std::mutex mutex;
  JavaVM* vm = nullptr;
  std::string classPath;
  std::optional<std::string> startError;  // a VM that failed to start is not tried again
};

// Never destroyed: the VM outlives every static that may still hold a class at exit.
VmState& State() {
  static auto* state = new VmState;
  return *state;
}

// The exception is raised in Java only when the native method returns, so callers should make no
// further JNI calls. If the class is not found, the look-up's own exception stays pending instead.
void ThrowJava(JNIEnv* env, const char* className, const char* text) {
  if (jclass type = env->FindClass(className)) env->ThrowNew(type, text);
}

// com.vestan.tavro.Native.sendMessage(String objectName, String method, String text)
void JNICALL SendMessage(JNIEnv* env, jclass, jstring objectName, jstring method, jstring text) {
  // Object and method names are required, but a null text is passed on as an empty one.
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
    // The failed look-up left an exception pending, which must be cleared before other JNI calls.
    // Running without this class is allowed; only texts from Java are lost.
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

// The address space this process may still take, none when it is not limited.
std::optional<uint64_t> AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;  // the first field: the whole address space
  uint64_t used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// One attempt to create the VM. HotSpot ends the process when its start fails after the point
// of no return (a reservation refused, a broken option); its abort and exit hooks run first, on
// the starting thread, and jump back here instead. The half-made VM is left as it is: JNI never
// allows a second one in the process anyway.
// Static, since VM threads may still print after a start that was given up.
struct StartAttempt {
  std::atomic<bool> running{false};
  std::jmp_buf back;
  pthread_t thread;
  std::mutex outputMutex;
  std::string output;  // what the VM printed meanwhile, for the start's log line
};

// Never destroyed, like the VM state.
StartAttempt& Attempt() {
  static auto* attempt = new StartAttempt;
  return *attempt;
}

void JumpBackIfStarting() {
  StartAttempt& attempt = Attempt();
  if (attempt.running && pthread_equal(attempt.thread, pthread_self())) std::longjmp(attempt.back, 1);
}

void JNICALL VmAbort() { JumpBackIfStarting(); }
void JNICALL VmExit(jint) { JumpBackIfStarting(); }

jint JNICALL VmPrint(FILE* stream, const char* format, va_list args) {
  StartAttempt& attempt = Attempt();
  if (!attempt.running) return std::vfprintf(stream, format, args);
  char text[1024];
  int length = std::vsnprintf(text, sizeof text, format, args);
  std::lock_guard lock(attempt.outputMutex);
  if (length > 0) attempt.output.append(text, std::min(static_cast<size_t>(length), sizeof text - 1));
  return length;
}

constexpr jint kAbandoned = JNI_ERR - 100;

// Nothing with a destructor lives in this frame, so the jump back into it skips none of ours.
jint CreateVm(StartAttempt& attempt, JavaVM** vm, JNIEnv** env, JavaVMInitArgs* args) {
  if (setjmp(attempt.back) != 0) return kAbandoned;
  return JNI_CreateJavaVM(vm, reinterpret_cast<void**>(env), args);
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The reason the VM did not start; none when it runs.
std::optional<std::string> TryStart(VmState& state) {
  if (auto left = AddressSpaceLeft(); left && *left < kVmAddressSpace) {
    return Log::Format("the address-space limit leaves {0} MiB, and the VM needs {1} MiB", *left >> 20,
                       kVmAddressSpace >> 20);
  }
  std::string classPath = JavaBridge::GetClassPath();
  std::string classPathOption = "-Djava.class.path=" + classPath;
  // Sized for a bridge to a few static methods, not for an application server: the defaults
  // reserve gigabytes (a quarter of the memory for the heap, 1 GiB of class space, 240 MiB of
  // code cache), which a limited address space refuses.
  JavaVMOption options[] = {
      {classPathOption.data(), nullptr},
      // The host keeps its own handling of Ctrl-C and termination signals.
      {const_cast<char*>("-Xrs"), nullptr},
      {const_cast<char*>("-Xms8m"), nullptr},
      {const_cast<char*>("-Xmx64m"), nullptr},
      {const_cast<char*>("-Xss512k"), nullptr},
      {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
      {const_cast<char*>("-XX:CompressedClassSpaceSize=32m"), nullptr},
      {const_cast<char*>("-XX:MaxMetaspaceSize=64m"), nullptr},
      {const_cast<char*>("-XX:ReservedCodeCacheSize=32m"), nullptr},
      // No shared-memory statistics file in the temporary folder.
      {const_cast<char*>("-XX:-UsePerfData"), nullptr},
      {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmPrint)},
      {const_cast<char*>("exit"), reinterpret_cast<void*>(&VmExit)},
      {const_cast<char*>("abort"), reinterpret_cast<void*>(&VmAbort)},
  };
  JavaVMInitArgs args{};
  args.version = kJniVersion;
  args.nOptions = sizeof(options) / sizeof(options[0]);
  args.options = options;
  args.ignoreUnrecognized = JNI_FALSE;
  JNIEnv* env = nullptr;
  JavaVM* vm = nullptr;
  StartAttempt& attempt = Attempt();
  attempt.thread = pthread_self();
  attempt.running = true;
  jint result = CreateVm(attempt, &vm, &env, &args);
  attempt.running = false;
  std::string output;
  {
    std::lock_guard lock(attempt.outputMutex);
    output = OneLine(std::move(attempt.output));
  }
  if (result != JNI_OK) {
    std::string said = output.empty() ? std::string() : ": " + output;
    if (result == kAbandoned) return "the VM gave up while starting" + said;
    return Log::Format("JNI error {0}{1}", result, said);
  }
  if (!output.empty()) Log::WarningFormat("[JavaBridge] The Java VM said while starting: {0}", output);
  state.vm = vm;
  state.classPath = classPath;
  Log::InfoFormat("[JavaBridge] Java VM started with class path '{0}'", classPath);
  BindNatives(*env);
  return std::nullopt;
}

// Starts the VM on the first use; a start that failed is reported once and never tried again.
const std::optional<std::string>& EnsureStarted(VmState& state) {
  if (!state.vm && !state.startError) {
    state.startError = TryStart(state);
    if (state.startError) {
      Log::WarningFormat("[JavaBridge] The Java VM cannot start ({0}); Java classes are not found", *state.startError);
    }
  }
  return state.startError;
}
}  // namespace

std::optional<std::string> JavaVm::Unavailable() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return EnsureStarted(state);
}

JNIEnv& JavaVm::Env() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (auto error = EnsureStarted(state)) throw JavaError("The Java VM could not start: " + *error);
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
  // Only reports and never starts the VM, so the class path can still be set afterwards.
  if (!state.vm) return std::nullopt;
  return state.classPath;
}

std::optional<JavaVm::Thrown> JavaVm::TakeException(JNIEnv& env) {
  jthrowable thrown = env.ExceptionOccurred();
  if (!thrown) return std::nullopt;
  // Must come first: the look-ups and the toString call below are not allowed while an exception
  // is pending.
  env.ExceptionClear();
  LocalFrame frame(env, 8);
  Thrown out{"Java exception (its text cannot be read)", false};
  for (const char* missingKind :
       {"java/lang/NoClassDefFoundError", "java/lang/ClassNotFoundException", "java/lang/NoSuchMethodError"}) {
    // missing tells an absent class or method from an exception thrown by running code.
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
  // This reference was made before the frame was pushed, so popping the frame would not free it.
  env.DeleteLocalRef(thrown);
  return out;
}

// Returns a local reference owned by the current frame, or null with a Java exception pending when
// memory runs out. The length is passed explicitly, so embedded zeros survive.
jstring JavaVm::NewString(JNIEnv& env, const std::string& text) {
  std::u16string chars = JavaText::ToUtf16(text);
  if (chars.size() > static_cast<size_t>(INT_MAX)) throw JavaError("Text too long for a Java string");
  return env.NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
}

// Needs a non-null string. The characters are copied into our own buffer, so there is nothing to
// release.
std::string JavaVm::ReadString(JNIEnv& env, jstring text) {
  jsize length = env.GetStringLength(text);
  std::u16string chars(static_cast<size_t>(length), u'\0');
  env.GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
  return JavaText::ToUtf8(chars);
}

JavaVm::LocalFrame::LocalFrame(JNIEnv& env, size_t capacity) : env_(env) {
  if (capacity > static_cast<size_t>(INT_MAX) || env_.PushLocalFrame(static_cast<jint>(capacity)) != 0) {
    // A failed push leaves an OutOfMemoryError pending; it is cleared and reported as a C++ error.
    // The destructor does not run after this throw, so no frame is popped that was never pushed.
    env_.ExceptionClear();
    throw JavaError("Java is out of memory");
  }
}

// Frees the local references made since the push; passing null means none is carried out, so they
// must not be used beyond this scope.
JavaVm::LocalFrame::~LocalFrame() { env_.PopLocalFrame(nullptr); }

}  // namespace Engine
