#pragma once

#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace Engine {

// Bounds the rate of one source's log lines, so a source that writes without end (a script's
// print in a loop, an error on every frame) cannot flood the log. Within one second at most
// kBurst lines pass; the rest are dropped and counted, and "N lines dropped" follows once the
// second is over. A line identical to the one before is not written again: "(repeated N times)"
// follows once a different line comes or the second is over. Times are seconds on the caller's
// clock.
class LogRateLimit {
 public:
  static constexpr int kBurst = 200;

  explicit LogRateLimit(std::string source) : source_(std::move(source)) {}

  void Write(LogLevel level, std::string_view text, double now);
  // Writes what a second that is over left pending; the owner calls it now and then.
  void Flush(double now) {
    if (now - secondStart_ >= 1) [[unlikely]]
      EndSecond(now);
  }

 private:
  void EndSecond(double now);
  void WriteRepeats();

  std::string source_;
  double secondStart_ = 0;
  int written_ = 0;
  long dropped_ = 0;
  LogLevel lastLevel_ = LogLevel::Info;
  std::string last_;
  long repeats_ = 0;
};

}  // namespace Engine
