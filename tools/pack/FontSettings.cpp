/*
 * Reads a font's JSON settings strictly: an unknown key, or a known one whose value has the wrong
 * type, ends the load with a PackError, while keys left out keep the struct's defaults.
 */
#include "tools/pack/FontSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Font.h"
#include "engine/text/Utf8.h"
#include "tools/pack/PackError.h"

namespace Vestan::Pack {

FontSettings FontSettings::Load(const std::filesystem::path& file, const std::string& displayPath) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(displayPath + ": cannot read the font settings");
  // With the last argument false the parser does not throw; malformed text comes back as a
  // discarded value, which the next check turns into a PackError that names the file.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    throw PackError(displayPath + ": the font settings are not a JSON object");
  FontSettings settings;
  for (const auto& [key, value] : json.items()) {
    if (key == "fallbacks" && value.is_array()) {
      for (const auto& name : value) {
        if (!name.is_string()) throw PackError(displayPath + ": \"fallbacks\" must list asset names");
        settings.fallbacks.push_back(name.get<std::string>());
      }
      // Checked once the whole list is read; exactly kMaxFallbacks names still pass.
      if (settings.fallbacks.size() > Engine::Font::kMaxFallbacks)
        throw PackError(displayPath + ": a font names at most " + std::to_string(Engine::Font::kMaxFallbacks) +
                        " fallbacks");
    } else if (key == "subset" && value.is_boolean()) {
      settings.subset = value.get<bool>();
    } else if (key == "characters" && value.is_string()) {
      // The subsetter works on code points, so the UTF-8 text is decoded here.
      settings.characters = Engine::Utf8::Decode(value.get<std::string>());
    } else {
      throw PackError(displayPath + ": \"" + key +
                      "\" is not a font setting of that form (\"fallbacks\": [names], \"subset\": true or false, "
                      "\"characters\": text)");
    }
  }
  return settings;
}

}  // namespace Vestan::Pack
