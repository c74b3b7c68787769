/*
 * Keeps preferences as one JSON object in memory and mirrors it to a file in the app home. The
 * first use reads the file, and a use after the home has changed reads the new home's. Getters
 * look entries up by key and fall back to the default when the type does not match. Each real
 * change rewrites the whole file at once; if that fails, the entries stay marked dirty and the
 * next change or Save tries again.
 */
#include "engine/platform/PreferenceStore.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"

namespace Engine {

namespace {
using Json = nlohmann::json;

struct PreferenceState {
  bool loaded = false;
  std::filesystem::path home;  // the home the entries were read from
  Json entries = Json::object();
  // Set while the entries may differ from the file; only a successful write clears it.
  bool dirty = false;
};
PreferenceState& State() {
  static PreferenceState state;
  // Forgets the entries, not the file: the next use reads them again, as after a restart.
  static bool registered = ResetRegistry::Add("PreferenceStore", [] { State() = PreferenceState{}; });
  (void)registered;
  return state;
}

// Keeps the unreadable file for whoever wants to recover it; the next save replaces prefs.json.
void KeepBadCopy(const std::filesystem::path& file) {
  auto copy = file;
  copy += PreferenceStore::kBadCopySuffix;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  // Overwrites an earlier copy, so only the latest unreadable file is kept.
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec)
    Log::ErrorFormat("PreferenceStore: cannot keep a copy of {0} as {1}: {2}", file.string(), copy.string(),
                     ec.message());
}

Json ReadEntries(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing file is the normal first start and gives no warning. When the check itself fails,
  // the code goes on to the failure path below.
  if (!std::filesystem::exists(file, ec) && !ec) return Json::object();
  std::string reason;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || ec) {
    reason = ec ? ec.message() : "cannot open the file";
  } else {
    try {
      auto json = Json::parse(text.str());
      if (json.is_object()) return json;
      reason = "not a JSON object";
    } catch (const Json::exception& e) {
      reason = e.what();
    }
  }
  Log::WarningFormat("PreferenceStore: cannot read {0}: {1}; starting with no preferences", file.string(), reason);
  KeepBadCopy(file);
  return Json::object();
}

bool Write(PreferenceState& state) {
  // Without a home nothing can be saved, and the entries stay dirty.
  if (state.home.empty()) return false;
  const auto file = state.home / PreferenceStore::kFileName;
  try {
    AtomicFile::Write(file, state.entries.dump(2) + "\n");
    state.dirty = false;
    return true;
  } catch (const IOError& e) {
    Log::ErrorFormat("PreferenceStore: {0}", e.what());
    return false;
  }
}

PreferenceState& Loaded() {
  auto& state = State();
  const auto& home = Paths::home();
  if (state.loaded && state.home == home) return state;
  // Must run before the state is replaced: Write uses state.home, which still names the old home
  // here. Entries made while no home was set cannot be written and are dropped.
  if (state.loaded && state.dirty) Write(state);  // last try for the old home's pending changes
  state = PreferenceState{};
  state.loaded = true;
  state.home = home;
  if (home.empty()) {
    Log::Warning("PreferenceStore: no app home is set; preferences last for this run only");
  } else {
    state.entries = ReadEntries(home / PreferenceStore::kFileName);
  }
  return state;
}

// Setting an equal value writes nothing when the file is up to date, but after a failed save the
// same call tries the write again.
void Change(std::string_view key, Json value) {
  auto& state = Loaded();
  std::string name(key);
  auto found = state.entries.find(name);
  // Numbers compare equal across int and float; the type is part of the entry.
  if (found != state.entries.end() && found->type() == value.type() && *found == value && !state.dirty) return;
  state.entries[name] = std::move(value);
  state.dirty = true;
  Write(state);
}

// Dumping throws on invalid UTF-8. Checking before the text is stored matters because Write
// catches only IOError, so one bad entry would make each later save throw.
void RequireText(std::string_view what, std::string_view text) {
  try {
    (void)Json(text).dump();
  } catch (const Json::type_error&) {
    throw Error(Log::Format("PreferenceStore: the {0} is not valid UTF-8", what));
  }
}

// The pointer leads into the shared entries and holds only until they change or are reloaded, so
// callers copy the value out at once.
const Json* Find(std::string_view key) {
  auto& entries = Loaded().entries;
  auto found = entries.find(std::string(key));
  return found == entries.end() ? nullptr : &*found;
}
}  // namespace

std::filesystem::path PreferenceStore::FilePath() {
  const auto& home = Paths::home();
  return home.empty() ? std::filesystem::path() : home / kFileName;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  const Json* entry = Find(key);
  return entry && entry->is_string() ? entry->get<std::string>() : std::string(defaultValue);
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
  const Json* entry = Find(key);
  if (!entry || !entry->is_number_integer()) return defaultValue;
  auto value = entry->get<int64_t>();
  // Must be tested as unsigned: 18446744073709551615 read as int64_t becomes -1, which would pass
  // the range check below.
  if (entry->is_number_unsigned() && entry->get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
    return defaultValue;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return defaultValue;
  return static_cast<int>(value);
}

// An integer entry gives the default, not a converted number. SetFloat stores a double, so 1 is
// written as 1.0 and is still a float when read back.
float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
  const Json* entry = Find(key);
  return entry && entry->is_number_float() ? static_cast<float>(entry->get<double>()) : defaultValue;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  RequireText("key", key);
  RequireText(Log::Format("value of \"{0}\"", key), value);
  Change(key, Json(value));
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  RequireText("key", key);
  Change(key, Json(value));
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  RequireText("key", key);
  // JSON has no infinities or NaN; they would come back as null.
  if (!std::isfinite(value))
    throw Error(Log::Format("PreferenceStore: the value of \"{0}\" is not a finite number", key));
  Change(key, Json(static_cast<double>(value)));
}

bool PreferenceStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

void PreferenceStore::DeleteKey(std::string_view key) {
  auto& state = Loaded();
  // An unknown key needs no write unless an earlier save is still pending.
  if (state.entries.erase(std::string(key)) == 0 && !state.dirty) return;
  state.dirty = true;
  Write(state);
}

void PreferenceStore::DeleteAll() {
  auto& state = Loaded();
  if (state.entries.empty() && !state.dirty) return;
  state.entries = Json::object();
  state.dirty = true;
  Write(state);
}

bool PreferenceStore::Save() {
  // Uses State() rather than Loaded(), so saving neither reads a file nor switches homes: pending
  // changes go to the home they belong to. Nothing pending counts as success.
  auto& state = State();
  if (!state.loaded || !state.dirty) return true;
  return Write(state);
}

}  // namespace Engine
