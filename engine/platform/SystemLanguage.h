#pragma once

#include <optional>
#include <string_view>

namespace Engine {

// The device's language, named in English as the update server and the game expect.
enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Unknown,
};

// "ChineseSimplified", "English", ...
std::string_view SystemLanguageName(SystemLanguage language);
// The language of an exact name as SystemLanguageName writes it; none for any other text.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);
// The language of a POSIX locale such as "zh_CN.UTF-8" or "pt_BR"; Unknown for "C", "POSIX",
// an empty text or a language not in the list.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

}  // namespace Engine
