#pragma once

#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace Engine {

// Lines about mistakes in the game's script and content that would otherwise show only as
// nothing happening (a wrong asset name loads none, a wrong type name finds nothing). Each kind
// of mistake speaks once per name for the run, so a wrong name met every frame writes one line,
// and the line names the script line of the call. The script's log rate bound applies.
class MistakeLog {
 public:
  // Writes text followed by CalledFrom() the first time this kind of mistake meets name.
  static void Warn(std::string_view kind, std::string_view name, std::string_view text) {
    Write(LogLevel::Warning, kind, name, text, CalledFrom());
  }
  static void Error(std::string_view kind, std::string_view name, std::string_view text) {
    Write(LogLevel::Error, kind, name, text, CalledFrom());
  }
  // The same with the caller's place given, for a mistake found after the call returned.
  static void Write(LogLevel level, std::string_view kind, std::string_view name, std::string_view text,
                    std::string_view calledFrom);
  // " (called from chunk:line)" inside a call into the script, else "".
  static std::string CalledFrom();
};

}  // namespace Engine
