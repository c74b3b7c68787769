/*
 * Passes one source's lines on to Log until the second's quota is used, folding runs of equal
 * lines into a count.
 */
#include "engine/core/LogRateLimit.h"

namespace Engine {

void LogRateLimit::Write(LogLevel level, std::string_view text, double now) {
  Flush(now);
  // Cut before the comparison, so last_ never keeps more than a cut line.
  std::string line = Log::Cut(text);
  if (level == lastLevel_ && line == last_) {
    ++repeats_;
    return;
  }
  // The repeat note quotes last_, so it goes out before last_ is replaced.
  WriteRepeats();
  if (written_ >= kBurst) {
    ++dropped_;
    return;
  }
  ++written_;
  lastLevel_ = level;
  last_ = std::move(line);
  Log::Write(level, last_);
}

void LogRateLimit::EndSecond(double now) {
  WriteRepeats();
  if (dropped_ > 0) Log::WarningFormat("{0} {1} lines dropped", source_, dropped_);
  secondStart_ = now;
  written_ = 0;
  dropped_ = 0;
  // A line repeated into the next second is written again there, once.
  last_.clear();
}

void LogRateLimit::WriteRepeats() {
  if (repeats_ == 0) return;
  std::string_view first = last_;
  first = first.substr(0, first.find('\n'));
  Log::Write(lastLevel_, Log::Format("{0} {1} (repeated {2} times)", source_, Log::Cut(first, 200), repeats_));
  repeats_ = 0;
}

}  // namespace Engine
