#pragma once

#include <string>

#include "engine/core/Error.h"

namespace Engine {

// An error of the bridge to Java classes.
class JavaError : public Error {
 public:
  using Error::Error;
};

// No registered stand-in and no class of that name in the Java VM's class path.
class JavaClassNotFound : public JavaError {
 public:
  using JavaError::JavaError;
};

// The class has no static method of that name taking that many texts and returning a text.
class JavaMethodNotFound : public JavaError {
 public:
  using JavaError::JavaError;
  // The standard text, naming the method as Java would declare it.
  static JavaMethodNotFound Of(const std::string& className, const std::string& method, size_t argumentCount);
};

// The called method threw; the text is the exception's own ("java.lang.IllegalStateException: ...").
class JavaException : public JavaError {
 public:
  using JavaError::JavaError;
};

}  // namespace Engine
