/*
 * Gathers code points from plain text and from the strings of JSON documents into one set.
 */
#include "tools/pack/ContentCharacters.h"

#include <string>

#include "engine/text/Utf8.h"

namespace Vestan::Pack {

namespace {
// Counts matches that do not overlap; what must not be empty, or the search would never advance.
size_t Count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
}  // namespace

void ContentCharacters::Add(uint32_t character) {
  if (character >= 0x20) characters_.insert(character);  // control characters draw nothing
}

void ContentCharacters::AddText(std::string_view bytes) {
  const std::vector<uint32_t> decoded = Engine::Utf8::Decode(bytes);
  // Each malformed byte decodes as a replacement character the text did not hold.
  size_t replacements = 0;
  for (uint32_t c : decoded) replacements += c == Engine::Utf8::kReplacement;
  // U+FFFD written in the text itself is allowed: "a" and a stray FF byte decode to one
  // replacement against none written, so the whole text is dropped.
  if (replacements != Count(bytes, "\xEF\xBF\xBD")) return;
  for (uint32_t c : decoded) Add(c);
}

void ContentCharacters::AddJson(const nlohmann::ordered_json& document) {
  if (document.is_string()) {
    AddText(document.get_ref<const std::string&>());
  } else if (document.is_structured()) {
    for (const auto& [key, value] : document.items()) {
      // For an array, items() gives the indices as keys, which are not content.
      if (document.is_object()) AddText(key);
      AddJson(value);
    }
  }
}

}  // namespace Vestan::Pack
