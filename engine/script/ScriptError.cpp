/*
 * Builds script errors whose text and Location() agree on where the script failed. FromScript
 * first looks for a place inside the message and falls back to the failing frame's.
 */
#include "engine/script/ScriptError.h"

#include <cctype>

namespace Engine {

namespace {
// Length of a leading "chunk:line" in the message's first line, or 0. Chunk names may hold
// colons themselves, so the first ":digits: " wins.
size_t LeadingLocationLength(const std::string& message) {
  size_t lineEnd = message.find('\n');
  if (lineEnd == std::string::npos) lineEnd = message.size();
  // For "ui:main:12: bad" the first colon is followed by a letter and is passed over; the second
  // has digits and a colon after it, giving "ui:main:12".
  for (size_t colon = message.find(':'); colon != std::string::npos && colon < lineEnd;
       colon = message.find(':', colon + 1)) {
    size_t i = colon + 1;
    while (i < lineEnd && std::isdigit(static_cast<unsigned char>(message[i]))) ++i;
    if (i > colon + 1 && i < lineEnd && message[i] == ':') return i;
  }
  return 0;
}
}  // namespace

ScriptError::ScriptError(const std::string& message, std::string location, std::string traceback)
    : Error(message), location_(std::move(location)), traceback_(std::move(traceback)) {}

ScriptError ScriptError::FromScript(const std::string& message, const std::string& frameLocation,
                                    std::string traceback) {
  if (size_t n = LeadingLocationLength(message)) {
    return ScriptError(message, message.substr(0, n), std::move(traceback));
  }
  // "boom" with frame "main:7" becomes "main:7: boom"; without a frame the text stays as it is.
  if (frameLocation.empty()) return ScriptError(message, {}, std::move(traceback));
  return ScriptError(frameLocation + ": " + message, frameLocation, std::move(traceback));
}

}  // namespace Engine
