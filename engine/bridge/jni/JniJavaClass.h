#pragma once

#include <jni.h>

#include <map>
#include <string>

#include "engine/bridge/JavaClassBackend.h"

namespace Engine {

// A class of the Java VM's class path, held by a global reference.
class JniJavaClass : public JavaClassBackend {
 public:
  // Throws JavaClassNotFound, or JavaException when the class fails to initialise.
  explicit JniJavaClass(std::string className);
  ~JniJavaClass() override;
  JniJavaClass(const JniJavaClass&) = delete;
  JniJavaClass& operator=(const JniJavaClass&) = delete;

  std::optional<std::string> CallStatic(const std::string& method, const std::vector<std::string>& args) override;

 private:
  jmethodID Method(JNIEnv& env, const std::string& method, size_t argumentCount);

  std::string name_;
  jclass class_ = nullptr;
  std::map<std::pair<std::string, size_t>, jmethodID> methods_;
};

}  // namespace Engine
