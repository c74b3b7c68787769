/*
 * Turns a JSON language table into nested maps and answers key lookups from them. The constructor
 * fetches the text and has ReadTable parse it; Load then finds a text by group and item and passes
 * it through Format when arguments are given. Failures while reading or formatting are thrown by
 * the static helpers and caught by their callers here, which log them and fall back to an empty
 * table or the stored text.
 */
#include "shell/support/I18NLoader.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/script/MistakeLog.h"
#include "shell/core/Loader.h"
#include "shell/support/I18N.h"

namespace Vestan::Support {

using Engine::Log;

namespace {
// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte "é"
// counts as one in the padding.
size_t CodePoints(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}
}  // namespace

// Builds a local table, so a throw at any entry discards the groups read before it.
I18NLoader::Table I18NLoader::ReadTable(std::string_view text) {
  nlohmann::json root = nlohmann::json::parse(text);
  if (!root.is_object()) throw Engine::Error("a language table is a JSON object of groups");
  I18NLoader::Table table;
  for (const auto& [group, items] : root.items()) {
    // Created before the null check, so a null group still exists in the table, only empty.
    auto& texts = table[group];
    if (items.is_null()) continue;  // a group without texts
    if (!items.is_object()) throw Engine::Error("group \"" + group + "\" is not an object of texts");
    for (const auto& [key, text] : items.items()) {
      if (text.is_null()) continue;  // looked up as missing
      if (!text.is_string()) throw Engine::Error("\"" + group + "/" + key + "\" is not a text");
      texts[key] = text.get<std::string>();
    }
  }
  return table;
}

I18NLoader I18NLoader::Get(const std::string& dir, const std::optional<std::string>& lang,
                           const std::string& filename) {
  std::string folder = dir;
  if (lang && !lang->empty() && *lang != I18N::defaultLanguage) folder += "@" + *lang;
  return I18NLoader(folder + "/" + filename);
}

I18NLoader::I18NLoader(const std::string& name) : name_(name) {
  std::optional<std::string> text = Core::Loader::LoadText(name, ".json");
  if (!text) {
    Log::WarningFormat("[I18N] no language table {0}", name);
    return;
  }
  try {
    data_ = ReadTable(*text);
    // Reached only when ReadTable returned; otherwise data_ stays empty and Load gives back keys.
    loaded_ = true;
  } catch (const std::exception& e) {
    Log::ErrorFormat("[I18N] language table {0} does not read: {1}", name, e.what());
  }
}

std::string I18NLoader::Load(const std::string& key, const std::optional<std::vector<std::string>>& args) const {
  // Splits at the first slash only: "shop/a/b" is item "a/b" of group "shop", and "title" is item
  // "title" of group "~".
  size_t slash = key.find('/');
  std::string group = slash == std::string::npos ? "~" : key.substr(0, slash);
  std::string item = slash == std::string::npos ? key : key.substr(slash + 1);
  if (auto texts = data_.find(group); texts != data_.end()) {
    if (auto text = texts->second.find(item); text != texts->second.end()) {
      // Without args the text skips Format, so "{{" stays doubled; an empty list does go through
      // Format and yields "{".
      if (!args) return text->second;
      try {
        return Format(text->second, *args);
      } catch (const Engine::Error& e) {
        Log::WarningFormat("[I18N] {0} in {1}: {2}", key, name_, e.what());
        return text->second;
      }
    }
  }
  // A table that did not load has said so already.
  if (loaded_)
    Engine::MistakeLog::Warn("language key", name_ + "\n" + key,
                             Log::Format("[I18N] no text for '{0}' in {1}: the key itself is shown", key, name_));
  return key;
}

// Scans once from left to right, writing to a separate string, so braces inside an argument are
// copied and never read as placeholders.
std::string I18NLoader::Format(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  size_t i = 0;
  auto bad = [&text](const std::string& why) { return Engine::Error("format \"" + text + "\": " + why); };
  while (i < text.size()) {
    char c = text[i];
    // A placeholder's own "}" is skipped together with it, so one met here is either half of a
    // "}}" pair or an error.
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      throw bad("a \"}\" without its \"{\" (write \"}}\" for a brace)");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    size_t close = text.find('}', i);
    if (close == std::string::npos) throw bad("a \"{\" without its \"}\" (write \"{{\" for a brace)");
    std::string spec = text.substr(i + 1, close - i - 1);
    // Cut before the comma is looked for, so a comma inside the format is not taken for an
    // alignment: "{0:#,##0}" becomes "0".
    if (size_t colon = spec.find(':'); colon != std::string::npos) spec.erase(colon);  // texts take no format
    std::string indexText = spec, alignText;
    if (size_t comma = spec.find(','); comma != std::string::npos) {
      indexText = spec.substr(0, comma);
      alignText = spec.substr(comma + 1);
    }
    auto number = [&bad](const std::string& digits, bool sign) {
      size_t b = digits.find_first_not_of(' '), e = digits.find_last_not_of(' ');
      std::string t = b == std::string::npos ? "" : digits.substr(b, e - b + 1);
      size_t start = sign && !t.empty() && t[0] == '-' ? 1 : 0;
      // Allows one to six digits after the optional minus, which keeps atoi within int range;
      // blanks around the number were trimmed above.
      if (t.size() == start || t.size() > start + 6 || t.find_first_not_of("0123456789", start) != std::string::npos)
        throw bad("\"{" + digits + "}\" is not a placeholder");
      return std::atoi(t.c_str());
    };
    int index = number(indexText, false);
    // The index was read without a sign, so it cannot be negative and the cast is exact.
    if (static_cast<size_t>(index) >= args.size())
      throw bad("{" + std::to_string(index) + "} but " + std::to_string(args.size()) + " argument(s)");
    const std::string& value = args[static_cast<size_t>(index)];
    // The search for a comma tells "{0}", which has alignment 0, from "{0,}", whose empty
    // alignment is rejected by number.
    int align = alignText.empty() && spec.find(',') == std::string::npos ? 0 : number(alignText, true);
    size_t width = static_cast<size_t>(std::abs(align));
    size_t length = CodePoints(value);
    std::string pad = length < width ? std::string(width - length, ' ') : "";
    // A negative alignment pads on the right: "ab" in "{0,-5}" gets three trailing spaces, in
    // "{0,5}" three leading ones. A value longer than the width is kept whole.
    out += align < 0 ? value + pad : pad + value;
    i = close + 1;
  }
  return out;
}

}  // namespace Vestan::Support
