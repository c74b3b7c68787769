/*
 * Resolves a Java class by name and calls its static methods that take and return only strings.
 * The constructor finds the class and keeps a global reference to it, CallStatic gets a method id
 * through Method and runs it, and the destructor gives the reference back. A pending Java
 * exception is taken and cleared after each failed step and rethrown as a C++ error, because JNI
 * allows hardly any calls while one is pending.
 */
#include "engine/bridge/jni/JniJavaClass.h"

#include <algorithm>

#include "engine/bridge/JavaError.h"
#include "engine/bridge/jni/JavaVm.h"

namespace Engine {

JniJavaClass::JniJavaClass(std::string className) : name_(std::move(className)) {
  JNIEnv& env = JavaVm::Env();
  JavaVm::LocalFrame frame(env, 4);
  std::string path = name_;
  // FindClass wants slashes between packages: "a.b.C" becomes "a/b/C".
  std::replace(path.begin(), path.end(), '.', '/');
  jclass local = env.FindClass(path.c_str());
  if (!local) {
    auto thrown = JavaVm::TakeException(env);
    if (thrown && !thrown->missing) throw JavaException("Java class '" + name_ + "' failed to load: " + thrown->text);
    std::string error =
        "Java class '" + name_ + "' not found in class path '" + JavaVm::RunningClassPath().value_or("") + "'";
    // Another class it needs may be the one missing.
    if (thrown && thrown->text.find(path) == std::string::npos) error += " (" + thrown->text + ")";
    throw JavaClassNotFound(error);
  }
  // The local reference ends with the frame; only a global one lasts as long as this object.
  class_ = static_cast<jclass>(env.NewGlobalRef(local));
  if (!class_) throw JavaError("Java is out of memory");
}

JniJavaClass::~JniJavaClass() {
  try {
    JavaVm::Env().DeleteGlobalRef(class_);
  } catch (const std::exception&) {
    // A thread that cannot reach the VM cannot free anything either.
  }
}

jmethodID JniJavaClass::Method(JNIEnv& env, const std::string& method, size_t argumentCount) {
  // All parameters are strings, so name and count settle the signature: two arguments give
  // "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;". A failed lookup is not cached.
  auto key = std::make_pair(method, argumentCount);
  if (auto it = methods_.find(key); it != methods_.end()) return it->second;
  std::string signature = "(";
  for (size_t i = 0; i < argumentCount; ++i) signature += "Ljava/lang/String;";
  signature += ")Ljava/lang/String;";
  jmethodID id = env.GetStaticMethodID(class_, method.c_str(), signature.c_str());
  if (!id) {
    auto thrown = JavaVm::TakeException(env);
    if (thrown && !thrown->missing) throw JavaException(thrown->text);
    throw JavaMethodNotFound::Of(name_, method, argumentCount);
  }
  methods_.emplace(std::move(key), id);
  return id;
}

std::optional<std::string> JniJavaClass::CallStatic(const std::string& method, const std::vector<std::string>& args) {
  JNIEnv& env = JavaVm::Env();
  JavaVm::LocalFrame frame(env, args.size() + 8);
  jmethodID id = Method(env, method, args.size());
  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    values[i].l = JavaVm::NewString(env, args[i]);
    if (!values[i].l) {
      auto thrown = JavaVm::TakeException(env);
      throw JavaException(thrown ? thrown->text : "Java is out of memory");
    }
  }
  auto result = static_cast<jstring>(env.CallStaticObjectMethodA(class_, id, values.data()));
  // Check this before the result, which means nothing after a throw. A null result becomes none,
  // distinct from an empty string.
  if (auto thrown = JavaVm::TakeException(env)) throw JavaException(thrown->text);
  if (!result) return std::nullopt;
  return JavaVm::ReadString(env, result);
}

}  // namespace Engine
