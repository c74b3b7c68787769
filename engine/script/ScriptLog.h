#pragma once

#include <string_view>

#include "engine/core/LogRateLimit.h"
#include "engine/core/Time.h"

namespace Engine {

// The log lines the script writes or causes (its print, the errors of its calls), under one
// rate bound on the engine's real clock: the script can print in a loop or fail on every frame.
class ScriptLog {
 public:
  static void Write(LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) ++Errors();
    Limit().Write(level, text, Time::realtimeSinceStartup());
  }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // The error lines written since the start (or the last reset), those the rate bound dropped
  // or folded into a repeat included: whether the script failed, for a run that must not.
  static long ErrorCount() { return Errors(); }
  // Writes what a past second left pending; called once a frame.
  static void Flush() { Limit().Flush(Time::realtimeSinceStartup()); }

 private:
  static LogRateLimit& Limit();
  static long& Errors();
};

}  // namespace Engine
