#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

// Base of the errors that reach callers.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A scene or template document that cannot be read: names the document and the path inside it.
class DocumentError : public Error {
 public:
  using Error::Error;
};

// A file or stream that cannot be read or written.
class IOError : public Error {
 public:
  using Error::Error;
};

}  // namespace Engine
