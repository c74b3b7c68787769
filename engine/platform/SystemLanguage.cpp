/*
 * Turns locale texts into SystemLanguage values, and those values into names and back. A locale is
 * lowercased and cut into a language code and the rest; the code is looked up in a table, except
 * for Chinese, where the rest decides between the plain, simplified and traditional values. Names
 * come from an array indexed by the enum's value, which the reverse lookup searches. All of it
 * works on constant tables, so no call depends on an earlier one.
 */
#include "engine/platform/SystemLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace Engine {

namespace {
// Indexed by the enum's value, so the order must match the enum exactly and Unknown must stay
// last, since it gives the size. A surplus name does not compile, but a missing one leaves an
// empty name at the end.
constexpr std::array<std::string_view, static_cast<size_t>(SystemLanguage::Unknown) + 1> kNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};

struct CodeLanguage {
  std::string_view code;  // ISO 639-1, plus the old codes some systems still report
  SystemLanguage language;
};
// Codes are in lower case because the locale is lowercased before the search. Several codes may
// share a language, as "he" and "iw" do. "zh" has no entry: it is handled before this table is
// searched.
constexpr CodeLanguage kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Chinese: the region or script picks the writing; a bare "zh" stays plain Chinese.
SystemLanguage ChineseOf(const std::string& subtags) {
  bool simplified = false;
  size_t pos = 0;
  while (pos < subtags.size()) {
    // The text starts with its separator, so the first tag is empty and matches nothing: "_tw"
    // gives "" and then "tw".
    auto next = subtags.find_first_of("_-@", pos);
    auto tag = subtags.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return SystemLanguage::ChineseTraditional;
    if (tag == "hans" || tag == "cn" || tag == "sg") simplified = true;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return simplified ? SystemLanguage::ChineseSimplified : SystemLanguage::Chinese;
}
}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
  auto index = static_cast<size_t>(language);
  // A value outside the enum reads as "Unknown"; a negative one becomes a huge index and ends up
  // there too.
  return index < kNames.size() ? kNames[index] : kNames.back();
}

// Case counts here, unlike in locales. "Unknown" is itself a name, so it gives the value Unknown
// and not an empty result.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<SystemLanguage>(i);
  return std::nullopt;
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier], or the tag form "zh-Hant-TW"
  auto lower = Lower(locale);
  auto end = lower.find_first_of("_-.@");
  auto code = lower.substr(0, end);
  auto rest = end == std::string::npos ? std::string() : lower.substr(end);
  auto codeset = rest.find('.');
  // A mark that is absent gives npos, the largest size_t, so the min below picks the one present,
  // or keeps the whole rest when neither is. "zh_TW.UTF-8" has the rest "_tw.utf-8" and the region
  // "_tw".
  auto modifier = rest.find('@');
  // The codeset ("utf-8") says nothing about the region; the modifier may name the script.
  auto region = rest.substr(0, std::min(codeset, modifier));
  // The modifier keeps its '@', which ChineseOf splits at: "zh.utf-8@hant" gives the region
  // "@hant" and so ChineseTraditional.
  if (modifier != std::string::npos) region += rest.substr(modifier);
  if (code == "zh") return ChineseOf(region);
  // The region plays no part from here on: "pt_BR" is searched as "pt", while "C" becomes "c",
  // matches no entry and falls through to Unknown.
  for (const auto& entry : kCodes)
    if (entry.code == code) return entry.language;
  return SystemLanguage::Unknown;
}

}  // namespace Engine
