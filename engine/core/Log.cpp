/*
 * Cuts each logged text to a length limit and hands the entry to the console, if enabled, and then
 * to the added sinks in the order they were added. The sink list and the console switch live in
 * one process-wide state, which a registered reset returns to no sinks and console on. A scoped
 * capture adds its own sink and silences the console while it lives, so its entries can be
 * searched afterwards.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
struct LogState {
  std::vector<std::shared_ptr<LogSink>> sinks;
  bool console = true;
};
LogState& State() {
  static LogState state;
  // Registers once, on first use. The callback calls State() itself, so it must not run during
  // this initialisation.
  static bool registered = ResetRegistry::Add("Log", [] { State() = LogState{}; });
  (void)registered;
  return state;
}
ConsoleLogSink& Console() {
  static ConsoleLogSink console;
  return console;
}
}  // namespace

void ConsoleLogSink::Write(const LogEntry& e) {
  const char* prefix = e.level == LogLevel::Error ? "error: " : e.level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%s\n", prefix, e.text.c_str());
}

bool CaptureLogSink::Contains(std::string_view text) const {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

// Level and text must match in the same entry.
bool CaptureLogSink::Contains(LogLevel level, std::string_view text) const {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text.find(text) != std::string::npos; });
}

size_t CaptureLogSink::Count(LogLevel level) const {
  return std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.level == level; });
}

std::string CaptureLogSink::All() const {
  std::string out;
  for (const auto& e : entries) {
    out += e.level == LogLevel::Error ? "E " : e.level == LogLevel::Warning ? "W " : "I ";
    out += e.text;
    out += '\n';
  }
  return out;
}

std::string Log::Cut(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  // text[keep] is the first byte dropped. With max 4, "abc" plus a three-byte character steps back
  // to 3 and notes 3 more bytes. The note comes on top of max.
  size_t keep = max;
  // Step back over continuation bytes so no character is split.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::string cut(text.substr(0, keep));
  cut += "... (" + std::to_string(text.size() - keep) + " more bytes)";
  return cut;
}

void Log::Write(LogLevel level, std::string_view text) {
  LogEntry entry{level, Cut(text)};
  auto& state = State();
  if (state.console) Console().Write(entry);
  // A sink may remove itself while writing.
  auto sinks = state.sinks;
  // The copy also keeps each sink alive: one removed during this loop still gets this entry, and
  // one added gets only later entries.
  for (auto& s : sinks) s->Write(entry);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) { State().sinks.push_back(std::move(sink)); }

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  auto& sinks = State().sinks;
  // Compares pointers, so a sink added twice goes entirely and an unknown one changes nothing.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetConsoleEnabled(bool enabled) { State().console = enabled; }

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) {
  Log::AddSink(sink_);
  Log::SetConsoleEnabled(false);
}

ScopedLogCapture::~ScopedLogCapture() {
  Log::RemoveSink(sink_);
  Log::SetConsoleEnabled(true);
}

}  // namespace Engine
