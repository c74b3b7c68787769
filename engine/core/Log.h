#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
};

// Writes each line to standard error, warnings and errors with a level prefix.
class ConsoleLogSink : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
};

// Keeps every line, for tests.
class CaptureLogSink : public LogSink {
 public:
  void Write(const LogEntry& entry) override { entries.push_back(entry); }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  size_t Count(LogLevel level) const;
  std::string All() const;  // every line, one per line, for failure messages
  std::vector<LogEntry> entries;
};

// The engine's log. Texts use {0}-style placeholders exactly as they are written.
class Log {
 public:
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Lines longer than kMaxLine bytes are cut (see Cut): a script can make any text it likes.
  static void Write(LogLevel level, std::string_view text);

  static constexpr size_t kMaxLine = 16 * 1024;
  // The text itself when it has at most max bytes; else its first bytes (cut on a UTF-8
  // character boundary) and "... (N more bytes)".
  static std::string Cut(std::string_view text, size_t max = kMaxLine);

  template <class... A>
  static void InfoFormat(std::string_view pattern, A&&... args) {
    Info(Format(pattern, std::forward<A>(args)...));
  }
  template <class... A>
  static void WarningFormat(std::string_view pattern, A&&... args) {
    Warning(Format(pattern, std::forward<A>(args)...));
  }
  template <class... A>
  static void ErrorFormat(std::string_view pattern, A&&... args) {
    Error(Format(pattern, std::forward<A>(args)...));
  }

  // Fills {0}, {1}, ... ; a pattern that does not fit its arguments is kept as written.
  template <class... A>
  static std::string Format(std::string_view pattern, A&&... args) {
    if constexpr (sizeof...(A) == 0) {
      return std::string(pattern);
    } else {
      try {
        return fmt::format(fmt::runtime(pattern), std::forward<A>(args)...);
      } catch (const fmt::format_error&) {
        return std::string(pattern);
      }
    }
  }

  // The sinks in use; the console sink alone until changed.
  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void SetConsoleEnabled(bool enabled);
};

// Captures the log while alive and silences the console, for tests.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  CaptureLogSink& operator*() { return *sink_; }
  CaptureLogSink* operator->() { return sink_.get(); }

 private:
  std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace Engine
