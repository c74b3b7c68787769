#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// Small typed entries kept across runs in "<home>/prefs.json", outside the data folder so that
// emptying the data folder leaves them alone.
//
// Read from the app home on first use (and again when the home changes). Every change is written
// at once, atomically, so nothing is lost at a crash or a kill; a failed write is logged as an
// error and retried by the next change, by Save and at quit. An unreadable or corrupt file is
// logged as a warning, kept as "prefs.json.bad", and the store starts empty. Without an app home
// the entries last for the run only.
class PreferenceStore {
 public:
  // An entry of another type reads as the default.
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);

  // Keys and texts must be valid UTF-8 (the file is JSON); anything else throws Engine::Error.
  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes pending changes; false when they could not be written.
  static bool Save();

  static std::filesystem::path FilePath();  // "<home>/prefs.json", empty without a home
  static constexpr const char* kFileName = "prefs.json";
  static constexpr const char* kBadCopySuffix = ".bad";
};

}  // namespace Engine
