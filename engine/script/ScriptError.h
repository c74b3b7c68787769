#pragma once

#include <string>

#include "engine/core/Error.h"

namespace Engine {

// An error raised by script code, or met while moving values between the script and C++.
// The text reads "chunkname:line: message" when the script's location is known.
class ScriptError : public Error {
 public:
  explicit ScriptError(const std::string& message, std::string location = {}, std::string traceback = {});

  // Builds the error of a failed protected call: keeps a location the message already starts
  // with, otherwise puts the location of the failing frame in front.
  static ScriptError FromScript(const std::string& message, const std::string& frameLocation, std::string traceback);

  // "chunkname:line", or empty when the error did not come from a script frame.
  const std::string& Location() const { return location_; }
  const std::string& Traceback() const { return traceback_; }
  // The text, then the traceback on the lines below when there is one: what a log shows.
  std::string WithTraceback() const { return traceback_.empty() ? what() : what() + ("\n" + traceback_); }

 private:
  std::string location_;
  std::string traceback_;
};

// A value of the wrong kind where a typed one was expected ("number expected, got string").
class ScriptTypeError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// A held callback of another shape than the one being called.
class ScriptCastError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// A held callback that is none.
class ScriptNullError : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

}  // namespace Engine
